// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clockElement } from "../shared/clockElement";
import { type ClockKey, KEYED_CLASS, keepClockKey, opaqueColor } from "./clockKey";

describe("opaqueColor", () => {
  it.each([
    ["rgb(255, 107, 107)", [255, 107, 107]],
    ["rgba(255, 107, 107, 1)", [255, 107, 107]],
    ["rgba(255, 107, 107, 0.8)", null],
    ["transparent", null],
    ["color(srgb 1 0.4 0.4)", null],
  ])("%s is %j", (css, expected) => {
    expect(opaqueColor(css)).toEqual(expected);
  });
});

describe("keepClockKey", () => {
  let row: HTMLDivElement;
  let box: HTMLSpanElement;
  let clock: HTMLSpanElement;
  let onTop: Element;
  let beneath: Element[];
  const place = (element: Element, x: number, y: number, width: number, height: number) => {
    element.getBoundingClientRect = () => ({ x, y, width, height }) as DOMRect;
  };

  beforeEach(() => {
    vi.stubGlobal(
      "ResizeObserver",
      class {
        observe() {}
        disconnect() {}
      },
    );
    document.body.innerHTML =
      '<div id="row"><span id="box" style="color: rgb(255, 107, 107)"><span id="clock"></span></span></div>';
    row = document.querySelector("#row")!;
    box = document.querySelector("#box")!;
    clock = document.querySelector("#clock")!;
    clock.append(clockElement("23:00"));
    place(row, 41, 276, 318, 71);
    place(box, 128, 280, 144, 63);
    place(clock, 144.3, 290.5, 112.4, 42.2);
    onTop = clock;
    beneath = [];
    document.elementsFromPoint = (x: number) => [
      x < 140 ? box : onTop,
      ...(x < 140 ? [] : [box]),
      row,
      ...beneath,
      document.body,
      document.documentElement,
    ];
  });
  afterEach(() => vi.unstubAllGlobals());

  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

  it("paints the key only once the host has it, and takes it away first", async () => {
    const told: (ClockKey | null)[] = [];
    let answer = () => {};
    const tell = (key: ClockKey | null) => {
      told.push(key);
      return new Promise<void>((resolve) => (answer = resolve));
    };
    const stop = keepClockKey({ clock, box, row }, tell);
    expect(told).toEqual([
      {
        clock: { x: 144.3, y: 290.5, width: 112.4, height: 42.2 },
        changes: { x: 41, y: 276, width: 318, height: 71 },
        behind: { x: 132, y: 311.5 },
        color: [255, 107, 107],
      },
    ]);
    expect(clock.classList.contains(KEYED_CLASS)).toBe(false);
    answer();
    await settle();
    expect(clock.classList.contains(KEYED_CLASS)).toBe(true);

    // A second ticking is not a reason to look again.
    clock.replaceChildren(clockElement("22:59"));
    await settle();
    expect(told).toHaveLength(1);

    // Laid out anew (the title grew a line): no key until the host has its new place.
    place(clock, 144.3, 310.5, 112.4, 42.2);
    clock.parentElement!.before(document.createElement("br"));
    await settle();
    expect(told.at(-1)?.clock.y).toBe(310.5);
    expect(clock.classList.contains(KEYED_CLASS)).toBe(false);
    answer();
    await settle();
    expect(clock.classList.contains(KEYED_CLASS)).toBe(true);

    stop();
    expect(clock.classList.contains(KEYED_CLASS)).toBe(false);
    expect(told.at(-1)).toBeNull();
  });

  it("takes the key away while something else of the page lies over the time or under it, and a refused key is never painted", async () => {
    const told: (ClockKey | null)[] = [];
    const stop = keepClockKey({ clock, box, row }, (key) => {
      told.push(key);
      return Promise.resolve();
    });
    await settle();
    expect(clock.classList.contains(KEYED_CLASS)).toBe(true);
    const card = document.createElement("div");
    onTop = card;
    document.body.append(card);
    await settle();
    expect(told.at(-1)).toBeNull();
    expect(clock.classList.contains(KEYED_CLASS)).toBe(false);
    stop();

    // A dialog beneath the card shows through it: what lies behind the time isn't one colour.
    onTop = clock;
    const dialog = document.createElement("div");
    beneath = [dialog];
    const under = keepClockKey({ clock, box, row }, (key) => {
      told.push(key);
      return Promise.resolve();
    });
    await settle();
    expect(clock.classList.contains(KEYED_CLASS)).toBe(false);
    under();
    beneath = [];

    onTop = clock;
    const refused = keepClockKey({ clock, box, row }, () => Promise.reject(new Error("no")));
    await settle();
    expect(clock.classList.contains(KEYED_CLASS)).toBe(false);
    refused();
  });
});
