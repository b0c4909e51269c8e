// The spotlight's running time on a key. While the desktop shows through
// the page, the host must have each update painted into a new store, the
// whole page, because WebKit lays an update over the pixels it holds and
// the translucent card would deepen. The running time is painted on opaque
// black instead, whose pixels come out exact; the host knows where, and
// puts back what lies behind the key. A second then costs the time's few
// pixels.
//
// The key is painted only once the host has it, and only while nothing else
// of the page lies over the time or under it: the host would take what lies
// over it for the time, and puts back one colour behind it.
import { CLOCK_CLASS } from "../shared/clockElement";

/** A rectangle of the page, in CSS pixels. */
export interface PageRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** What the host is told: see `key_see_through_clock`. */
export interface ClockKey {
  /** The running time, on the key. */
  clock: PageRect;
  /** All the page repaints for the time each second. */
  changes: PageRect;
  /** A point showing what lies behind the time, without it. */
  behind: { x: number; y: number };
  color: [number, number, number];
}

export const KEYED_CLASS = "spotlight__clock--keyed";

/** The elements: the time's own, its box, and the row repainted with it. */
export interface ClockElements {
  clock: HTMLElement;
  box: HTMLElement;
  row: HTMLElement;
}

const rectOf = (element: Element): PageRect => {
  const { x, y, width, height } = element.getBoundingClientRect();
  return { x, y, width, height };
};

/** An opaque colour as getComputedStyle writes it, or null. */
export function opaqueColor(css: string): [number, number, number] | null {
  const match = /^rgba?\((\d+),\s*(\d+),\s*(\d+)(?:,\s*([\d.]+))?\)$/.exec(css.trim());
  if (match === null || (match[4] !== undefined && Number(match[4]) !== 1)) return null;
  return [Number(match[1]), Number(match[2]), Number(match[3])];
}

/** The key for the elements as laid out now, or null when it can't be keyed. */
export function measureClockKey(
  { clock, box, row }: ClockElements,
  doc: Document = document,
): ClockKey | null {
  const color = opaqueColor(getComputedStyle(clock).color);
  const place = rectOf(clock);
  if (color === null || place.width < 1 || place.height < 1) return null;
  const boxPlace = rectOf(box);
  // In the box's padding, away from its rounded corners.
  const behind = { x: boxPlace.x + 4, y: boxPlace.y + boxPlace.height / 2 };
  // A grid over the time, its edges and its middle.
  const across = [place.x + 1, place.x + place.width / 2, place.x + place.width - 1];
  const down = [place.y + 1, place.y + place.height / 2, place.y + place.height - 1];
  const probes = across.flatMap((x) => down.map((y) => [x, y] as const));
  // Nothing of the page over the time or under it (a dialog beneath the
  // card shows through it): only the box's own and what holds it.
  const alone = (x: number, y: number) => {
    const stack = doc.elementsFromPoint(x, y);
    return (
      stack.length > 0 && box.contains(stack[0]!) && stack.every((el) => box.contains(el) || el.contains(box))
    );
  };
  if (!probes.every(([x, y]) => alone(x, y)) || !alone(behind.x, behind.y)) return null;
  return { clock: place, changes: rectOf(row), behind, color };
}

/** A running time's second, wherever it is shown (see clockElement). */
const isTick = (record: MutationRecord) =>
  record.type === "childList" &&
  [...record.addedNodes, ...record.removedNodes].every(
    (node) => node instanceof HTMLElement && node.classList.contains(CLOCK_CLASS),
  );

const sameKey = (a: ClockKey | null, b: ClockKey | null) => JSON.stringify(a) === JSON.stringify(b);

/**
 * Keeps the host told where the time is keyed while the elements are laid
 * out, and the key painted only while the host has it. Returns the stop,
 * which takes the key away.
 */
export function keepClockKey(
  elements: ClockElements,
  tell: (key: ClockKey | null) => Promise<unknown>,
  win: Window = window,
): () => void {
  let told: ClockKey | null = null;
  let asked = 0;
  let stopped = false;
  const paint = (keyed: boolean) => elements.clock.classList.toggle(KEYED_CLASS, keyed);

  const follow = () => {
    if (stopped) return;
    const key = measureClockKey(elements, win.document);
    if (sameKey(key, told)) return;
    // The key goes from the page before the host is told anything new (a
    // key laid out anew, before the host has its place, would show as it
    // is), and comes back only once the host has it.
    paint(false);
    told = key;
    const mine = ++asked;
    tell(key).then(
      () => {
        if (!stopped && mine === asked) paint(key !== null);
      },
      () => {
        if (mine === asked) paint(false);
      },
    );
  };

  const sizes = new ResizeObserver(follow);
  for (const element of [elements.clock, elements.box, elements.row]) sizes.observe(element);
  // Something new over the time (a card, a toast, a dialog): not the time's own ticks.
  const arrivals = new MutationObserver((records) => {
    if (records.some((record) => !isTick(record) && !elements.clock.contains(record.target))) follow();
  });
  arrivals.observe(win.document.body, { childList: true, characterData: true, subtree: true });
  win.addEventListener("resize", follow);
  win.document.addEventListener("scroll", follow, { capture: true, passive: true });
  follow();

  return () => {
    stopped = true;
    sizes.disconnect();
    arrivals.disconnect();
    win.removeEventListener("resize", follow);
    win.document.removeEventListener("scroll", follow, { capture: true });
    paint(false);
    if (told !== null) void tell(null).catch(() => {});
  };
}
