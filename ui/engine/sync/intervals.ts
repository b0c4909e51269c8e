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

/** `intervals` less every moment `windows` cover: time taken back. */
export function without(intervals: readonly Interval[], windows: readonly Interval[]): Interval[] {
  let left = unionOf(intervals);
  for (const window of unionOf(windows)) {
    left = left.flatMap((i) => {
      if (i.untilMs <= window.fromMs || i.fromMs >= window.untilMs) return [i];
      const parts: Interval[] = [];
      if (i.fromMs < window.fromMs) parts.push({ fromMs: i.fromMs, untilMs: window.fromMs });
      if (i.untilMs > window.untilMs) parts.push({ fromMs: window.untilMs, untilMs: i.untilMs });
      return parts;
    });
  }
  return left;
}

/**
 * Walks a union forward in time, once: what it covers between where the
 * walk stands and a later moment. Replaying a year of records asks this of
 * every task at every change, so each interval is passed over only once.
 */
export class UnionCursor {
  private readonly union: Interval[];
  private index = 0;
  private atMs = -Infinity;

  constructor(intervals: readonly Interval[]) {
    this.union = unionOf(intervals);
  }

  /** Where the union next covers time, from where the walk stands; Infinity once it is walked. */
  get nextMs(): number {
    const interval = this.union[this.index];
    return interval === undefined ? Infinity : Math.max(interval.fromMs, this.atMs);
  }

  /** What the union covers from where the walk stands to `untilMs`, not walked. */
  ahead(untilMs: number): Interval[] {
    const ahead: Interval[] = [];
    for (let i = this.index; i < this.union.length; i++) {
      const from = Math.max(this.union[i]!.fromMs, this.atMs);
      const until = Math.min(this.union[i]!.untilMs, untilMs);
      if (from >= untilMs) break;
      if (until > from) ahead.push({ fromMs: from, untilMs: until });
    }
    return ahead;
  }

  /**
   * Moves to `untilMs`, returning the ms the union covers on the way; with
   * `limitMs`, stops as soon as that many are covered and says when.
   */
  advance(untilMs: number, limitMs = Infinity): { ms: number; reachedAtMs: number | null } {
    let ms = 0;
    while (this.index < this.union.length && this.atMs < untilMs) {
      const interval = this.union[this.index]!;
      const from = Math.max(interval.fromMs, this.atMs);
      const until = Math.min(interval.untilMs, untilMs);
      if (until > from) {
        if (ms + (until - from) >= limitMs) {
          this.atMs = from + (limitMs - ms);
          return { ms: limitMs, reachedAtMs: this.atMs };
        }
        ms += until - from;
      }
      if (interval.untilMs <= untilMs) this.index++;
      this.atMs = Math.max(this.atMs, until);
      if (interval.fromMs >= untilMs) break;
    }
    this.atMs = Math.max(this.atMs, untilMs);
    return { ms, reachedAtMs: null };
  }
}
