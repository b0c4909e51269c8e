// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import { SeeThroughLayout, heldHeight } from "./seeThroughLayout";

describe("heldHeight", () => {
  it.each([
    // held, the view's height, the layout's
    [600, 599, 600], // the host's pixel off: the same window
    [600, 600, 600],
    [600, 598, 598], // a real resize
    [600, 601, 601],
    [240, 600, 600],
  ])("held at %i, a view %i tall lays out at %i", (held, view, expected) => {
    expect(heldHeight(held, view)).toBe(expected);
  });
});

describe("SeeThroughLayout", () => {
  const root = document.documentElement;
  const resizeTo = (height: number) => {
    Object.assign(window, { innerHeight: height });
    window.dispatchEvent(new Event("resize"));
  };
  const held = () =>
    root.classList.contains("see-through") ? root.style.getPropertyValue("--see-through-height") : "none";

  beforeEach(() => {
    Object.assign(window, { innerWidth: 400, innerHeight: 600 });
  });

  it("keeps the window's height through the host's pixel and follows real resizes", () => {
    const layout = new SeeThroughLayout();
    layout.hold();
    expect(held()).toBe("600px");
    resizeTo(599);
    expect([held(), layout.height(), layout.isHeldWindow()]).toEqual(["600px", 600, true]);
    resizeTo(600);
    expect(layout.isHeldWindow()).toBe(true);
    Object.assign(window, { innerWidth: 500 });
    expect(layout.isHeldWindow()).toBe(false); // wider: a real resize
    resizeTo(600);
    expect(layout.isHeldWindow()).toBe(true);
    resizeTo(240); // the corner card
    expect(held()).toBe("240px");
    resizeTo(239);
    expect(layout.height()).toBe(240);
    layout.release();
    // The view is still a pixel short: the page waits for it.
    expect(held()).toBe("240px");
    resizeTo(240);
    expect([held(), layout.height(), layout.isHeldWindow()]).toEqual(["none", 240, false]);
    resizeTo(239); // let go: an ordinary resize
    expect(layout.height()).toBe(239);
  });

  it("lets go at once when the view has its full height", () => {
    const layout = new SeeThroughLayout();
    layout.hold();
    layout.release();
    expect(held()).toBe("none");
    layout.hold();
    resizeTo(599);
    layout.hold(); // asked again while a release waits: stays held
    layout.release();
    layout.hold();
    resizeTo(600);
    expect(held()).toBe("600px");
    layout.release();
    expect(held()).toBe("none");
  });
});
