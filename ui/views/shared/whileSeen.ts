// Nothing is drawn while nobody can see the page: minimised, hidden to the
// tray or on another workspace (the web view reports the page hidden; the
// shell unmaps it where the window manager unmaps the window), hidden
// whole by other windows (a full-screen video, as the host tells), or
// with the screen locked or the machine asleep. The store still counts,
// alerts still fire, the panel and the tray still update: only the views'
// renders are held back, and the first moment the page is seen again they
// catch up at once.

/**
 * What the gate needs of the store: its subscription, and whether nobody
 * can see the window though the page counts as shown (see the store's).
 */
export interface SeenSource {
  subscribe(listener: () => void): () => void;
  readonly outOfSight: boolean;
}

/**
 * A subscription for useSyncExternalStore that passes the store's changes
 * on only while the page is seen, and one change when it is seen again
 * after any were held back.
 */
export function whileSeen(
  source: SeenSource,
  page: Document = document,
): (listener: () => void) => () => void {
  const seen = () => page.visibilityState === "visible" && !source.outOfSight;
  return (listener) => {
    let heldBack = false;
    const stop = source.subscribe(() => {
      if (seen()) {
        heldBack = false;
        listener();
      } else {
        heldBack = true;
      }
    });
    const onVisibility = () => {
      if (heldBack && seen()) {
        heldBack = false;
        listener();
      }
    };
    page.addEventListener("visibilitychange", onVisibility);
    return () => {
      stop();
      page.removeEventListener("visibilitychange", onVisibility);
    };
  };
}
