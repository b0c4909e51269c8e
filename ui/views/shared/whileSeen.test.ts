// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { whileSeen } from "./whileSeen";

function setVisibility(state: DocumentVisibilityState) {
  Object.defineProperty(document, "visibilityState", { value: state, configurable: true });
  document.dispatchEvent(new Event("visibilitychange"));
}

/** A store that changes when told, with a screen that can be switched off. */
function source() {
  const listeners = new Set<() => void>();
  return {
    outOfSight: false,
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    change() {
      for (const listener of listeners) listener();
    },
    get listening() {
      return listeners.size;
    },
  };
}

describe("whileSeen", () => {
  afterEach(() => setVisibility("visible"));

  it("holds changes back while the page is hidden or out of sight, and catches up once when seen", () => {
    const store = source();
    const render = vi.fn();
    const stop = whileSeen(store)(render);

    store.change();
    expect(render).toHaveBeenCalledTimes(1);

    setVisibility("hidden");
    store.change();
    store.change();
    expect(render).toHaveBeenCalledTimes(1);
    setVisibility("visible");
    expect(render).toHaveBeenCalledTimes(2);

    store.outOfSight = true;
    store.change();
    setVisibility("visible"); // seen by the web view, but the screen is locked or the window covered
    expect(render).toHaveBeenCalledTimes(2);
    store.outOfSight = false;
    store.change(); // the lock or the cover ending is itself a change
    expect(render).toHaveBeenCalledTimes(3);

    // Nothing held back: becoming visible again draws nothing new.
    setVisibility("hidden");
    setVisibility("visible");
    expect(render).toHaveBeenCalledTimes(3);

    stop();
    expect(store.listening).toBe(0);
    setVisibility("hidden");
    store.change();
    setVisibility("visible");
    expect(render).toHaveBeenCalledTimes(3);
  });
});
