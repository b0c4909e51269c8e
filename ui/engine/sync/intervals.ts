// The time counted on a task across devices: each device writes the
// wall-clock intervals it counted, and the task's counted time is their
// union, so a second two machines both counted is counted once.

export interface Interval {
  /** ms since the epoch; `fromMs` < `untilMs`. */
  fromMs: number;
  untilMs: number;
}

/** The union, as sorted intervals that neither overlap nor touch. */
export function unionOf(intervals: readonly Interval[]): Interval[] {
  const sorted = intervals.filter((i) => i.untilMs > i.fromMs).sort((a, b) => a.fromMs - b.fromMs);
  const union: Interval[] = [];
  for (const interval of sorted) {
    const last = union[union.length - 1];
    if (last && interval.fromMs <= last.untilMs) last.untilMs = Math.max(last.untilMs, interval.untilMs);
    else union.push({ ...interval });
  }
  return union;
}

/** The time the union covers, in whole seconds (the clock counts whole seconds). */
export function countedSeconds(intervals: readonly Interval[]): number {
  const ms = unionOf(intervals).reduce((sum, i) => sum + (i.untilMs - i.fromMs), 0);
  return Math.floor(ms / 1000);
}

/** The moment the union reaches `budgetSeconds`: where the task ran out; null before it does. */
export function budgetReachedAt(intervals: readonly Interval[], budgetSeconds: number): number | null {
  let left = budgetSeconds * 1000;
  for (const interval of unionOf(intervals)) {
    const length = interval.untilMs - interval.fromMs;
    if (length >= left) return interval.fromMs + left;
    left -= length;
  }
  return null;
}

/** The union up to `untilMs`: what was counted before a moment (a completion, say). */
export function clippedAt(intervals: readonly Interval[], untilMs: number): Interval[] {
  return unionOf(intervals)
    .filter((i) => i.fromMs < untilMs)
    .map((i) => ({ fromMs: i.fromMs, untilMs: Math.min(i.untilMs, untilMs) }));
}
