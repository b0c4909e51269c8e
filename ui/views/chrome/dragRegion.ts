import type { WindowOperation } from "../../contract/contract";
import { DRAG_REGION_ATTRIBUTE } from "../../engine/host";
import { logFailure } from "../../engine/failures";

/** Spread onto an element to let the window be moved by it. */
export const dragRegion = { [DRAG_REGION_ATTRIBUTE]: "" } as const;

// Moving the frameless window: a primary-button press on an element inside
// a drag region (`dragRegion` above), not on a control, followed by a move starts
// the window manager's move; a double-click there toggles maximise. That
// double-click listener runs last (bubbling, on the window) and stands back
// when the page has already handled the double-click and said so with
// preventDefault(), as the title bar does: one double-click toggles once.
const CONTROLS =
  'button, input, textarea, select, option, a[href], label, [role="button"], ' +
  '[contenteditable=""], [contenteditable="true"], .app-region-no-drag';

function inDragRegion(event: MouseEvent): boolean {
  const target = event.target instanceof Element ? event.target : null;
  return (
    target !== null &&
    target.closest(`[${DRAG_REGION_ATTRIBUTE}]`) !== null &&
    target.closest(CONTROLS) === null
  );
}

/** `operate` is the host's window operation; its failures are let go. */
export function installDragRegions(
  operate: (operation: WindowOperation) => Promise<unknown>,
  target: Window = window,
): void {
  let armed = false;
  target.addEventListener(
    "mousedown",
    (event) => {
      armed = event.button === 0 && event.detail < 2 && inDragRegion(event);
    },
    true,
  );
  target.addEventListener(
    "mousemove",
    (event) => {
      if (!armed || (event.buttons & 1) === 0) return;
      armed = false;
      operate("start_dragging").catch(logFailure("Failed to move the window"));
    },
    true,
  );
  target.addEventListener("mouseup", () => (armed = false), true);
  target.addEventListener("dblclick", (event) => {
    if (event.defaultPrevented || event.button !== 0 || !inDragRegion(event)) return;
    operate("internal_toggle_maximize").catch(logFailure("Failed to maximise the window"));
  });
}
