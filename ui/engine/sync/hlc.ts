// A hybrid logical clock: the order every device agrees on for the changes
// made anywhere. Each stamp is the wall-clock time it was made at (never
// less than any stamp this device made or has seen), a counter for changes
// within one millisecond, and the device that made it, which breaks the
// last ties. A device whose clock is wrong, or set back, still orders its
// own changes as it made them, and orders them after everything it had
// seen from the others when it made them.

export interface Hlc {
  wallMs: number;
  counter: number;
  device: string;
}

/** The stamp of a change made on `device` at `nowMs`, after `last` (its newest stamp, made or seen). */
export function nextStamp(last: Hlc | null, nowMs: number, device: string): Hlc {
  const wall = Math.max(last?.wallMs ?? 0, Math.floor(nowMs));
  const counter = last !== null && wall === last.wallMs ? last.counter + 1 : 0;
  return { wallMs: wall, counter, device };
}

/** `last` after seeing `seen` from another device: the newer of the two, as this device's. */
export function afterSeeing(last: Hlc | null, seen: Hlc, device: string): Hlc {
  if (last !== null && compareStamps(last, seen) >= 0) return last;
  return { wallMs: seen.wallMs, counter: seen.counter, device };
}

export function compareStamps(a: Hlc, b: Hlc): number {
  return (
    a.wallMs - b.wallMs || a.counter - b.counter || (a.device < b.device ? -1 : a.device > b.device ? 1 : 0)
  );
}

// Written as text that sorts as the stamps do: fixed-width wall time and
// counter, then the device.
const WALL_DIGITS = 15;
const COUNTER_DIGITS = 6;
const MOST_COUNTER = 10 ** COUNTER_DIGITS - 1;
const DEVICE = /^[a-z0-9]{16,32}$/;
const STAMP = new RegExp(`^(\\d{${WALL_DIGITS}})-(\\d{${COUNTER_DIGITS}})-([a-z0-9]{16,32})$`);

export function isDeviceId(text: string): boolean {
  return DEVICE.test(text);
}

export function stampText(stamp: Hlc): string {
  return [
    String(stamp.wallMs).padStart(WALL_DIGITS, "0"),
    String(Math.min(stamp.counter, MOST_COUNTER)).padStart(COUNTER_DIGITS, "0"),
    stamp.device,
  ].join("-");
}

/** A stamp read back; null for anything else. */
export function parseStamp(text: unknown): Hlc | null {
  if (typeof text !== "string") return null;
  const match = STAMP.exec(text);
  if (!match) return null;
  return { wallMs: Number(match[1]), counter: Number(match[2]), device: match[3]! };
}
