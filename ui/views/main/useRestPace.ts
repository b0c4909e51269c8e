import { useEffect } from "react";
import { nextDueMs } from "../../engine/restPace";
import type { TaskStore } from "../../engine/store";

/**
 * Paces the store's clock while nobody can see the page (hidden, or the
 * screen locked or asleep): read only when something falls due; each
 * second again, with the seconds in between caught up, once it is seen.
 */
export function useRestPace(store: TaskStore, hydrated: boolean): void {
  useEffect(() => {
    if (!hydrated) return;
    let pacedUntil: number | null = null;
    const update = () => {
      const now = Date.now();
      if (document.visibilityState !== "hidden" && !store.outOfSight) {
        pacedUntil = null;
      } else {
        const due = nextDueMs(store.state, now);
        // Moved only when that moment has come or something falls due sooner.
        if (pacedUntil === null || now >= pacedUntil || due < pacedUntil) pacedUntil = due;
      }
      store.paceClock(pacedUntil);
    };
    update();
    const stop = store.subscribe(update);
    document.addEventListener("visibilitychange", update);
    return () => {
      stop();
      document.removeEventListener("visibilitychange", update);
      store.paceClock(null);
    };
  }, [store, hydrated]);
}
