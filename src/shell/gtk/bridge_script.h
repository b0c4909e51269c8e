// The page's end of the bridge, injected before any page script runs.
//
//   window.__QUORVELLE__.invoke(command, args)   -> Promise of the result
//   window.__QUORVELLE__.window(operation, args) -> Promise of the result
//   window.__QUORVELLE__.listen(event, handler)  -> unsubscribe function
//
// Both go over one message channel as {kind, name, args} and are answered
// with {ok: result} or {error: text}; the promise
// resolves with the result or rejects with the text. The host delivers
// events by calling __QUORVELLE_DELIVER__(event, payload).
//
// Drag regions: a primary-button press on an element inside
// [data-quorvelle-drag-region], not on a control, followed by a move starts
// the window manager's move; a double-click there toggles maximise. That
// double-click listener runs last (bubbling, on the window) and stands back
// when the page has already handled the double-click and said so with
// preventDefault(), as the title bar does: one double-click toggles once.
#pragma once

namespace quorvelle::shell::gtk {

inline constexpr const char* kBridgeScript = R"JS(
(() => {
  if (window.__QUORVELLE__) return;
  const channel = window.webkit.messageHandlers.quorvelle;
  // Every call settles: a bad name or arguments that can't be sent as JSON
  // (a BigInt, a cycle) reject at once instead of throwing at the caller.
  const call = (kind, name, args) => {
    let text;
    try {
      if (typeof name !== "string") throw new TypeError(`a ${kind} name must be text`);
      text = JSON.stringify(args ?? {});
      if (typeof text !== "string") throw new TypeError("the arguments can't be sent as JSON");
    } catch (error) {
      return Promise.reject(String(error && error.message ? error.message : error));
    }
    return channel.postMessage({ kind, name, args: text }).then(settle);
  };
  const settle = (answer) => {
    if (answer !== null && typeof answer === "object" && "error" in answer) throw answer.error;
    return answer === null || answer === undefined ? null : answer.ok;
  };
  const listeners = new Map();
  const bridge = Object.freeze({
    invoke(command, args) {
      return call("command", command, args);
    },
    window(operation, args) {
      return call("window", operation, args);
    },
    listen(event, handler) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      const entry = (e) => handler(e);
      listeners.get(event).add(entry);
      return () => listeners.get(event)?.delete(entry);
    },
  });
  Object.defineProperty(window, "__QUORVELLE__", { value: bridge });
  Object.defineProperty(window, "__QUORVELLE_DELIVER__", {
    value(event, payload) {
      for (const handler of [...(listeners.get(event) ?? [])]) {
        try {
          handler({ event, payload });
        } catch (error) {
          console.error(error);
        }
      }
    },
  });

  const controls =
    'button, input, textarea, select, option, a[href], label, [role="button"], ' +
    '[contenteditable=""], [contenteditable="true"], .app-region-no-drag';
  const inDragRegion = (event) => {
    const target = event.target instanceof Element ? event.target : null;
    return target !== null && target.closest("[data-quorvelle-drag-region]") !== null &&
      target.closest(controls) === null;
  };
  let armed = false;
  window.addEventListener("mousedown", (event) => {
    armed = event.button === 0 && event.detail < 2 && inDragRegion(event);
  }, true);
  window.addEventListener("mousemove", (event) => {
    if (!armed || (event.buttons & 1) === 0) return;
    armed = false;
    bridge.window("start_dragging").catch(() => {});
  }, true);
  window.addEventListener("mouseup", () => { armed = false; }, true);
  window.addEventListener("dblclick", (event) => {
    if (event.defaultPrevented || event.button !== 0 || !inDragRegion(event)) return;
    bridge.window("internal_toggle_maximize").catch(() => {});
  });
})();
)JS";

}  // namespace quorvelle::shell::gtk
