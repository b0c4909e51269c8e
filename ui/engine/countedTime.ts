// The seconds the clock counted, and against which task, kept long enough
// to say what an absence cost. An absence is often known only once it has
// begun (idle is noticed at its threshold) or even ended (a sleep nobody
// announced, a clock set forward): so the recent seconds are kept as runs,
// one per stretch of a task counted second after second, and the seconds
// of an absence still going on are summed as they come.
import type { AwayCount } from "./types";

interface Run {
  taskId: string;
  /** The stamps of its seconds: firstMs, firstMs + 1000, ... */
  firstMs: number;
  count: number;
  /** The stamp of the clock's strike, which ends a run. */
  struckAtMs?: number;
  /** When it was last added to, by the page's own clock. */
  seenMs: number;
}

/** How far a second's stamp may run ahead of the time it was counted at. */
const STAMP_LEAD_MS = 999;

interface Tally {
  seconds: number;
  struckAtMs?: number;
}

function struckOn(atMs: number): string {
  return new Date(atMs).toISOString().slice(0, 10);
}

/** The seconds of `run` stamped after `fromMs` and no later than `untilMs`. */
function secondsWithin(run: Run, fromMs: number, untilMs: number): number {
  const first = Math.max(0, Math.floor((fromMs - run.firstMs) / 1000) + 1);
  const last = Math.min(run.count - 1, Math.floor((untilMs - run.firstMs) / 1000));
  return Math.max(0, last - first + 1);
}

function add(tallies: Map<string, Tally>, taskId: string, seconds: number, struckAtMs?: number): void {
  const tally = tallies.get(taskId) ?? { seconds: 0 };
  tally.seconds += seconds;
  if (struckAtMs !== undefined) tally.struckAtMs = struckAtMs;
  tallies.set(taskId, tally);
}

function asCounts(tallies: Map<string, Tally>): AwayCount[] {
  const counts: AwayCount[] = [];
  for (const [taskId, { seconds, struckAtMs }] of tallies) {
    if (seconds <= 0 && struckAtMs === undefined) continue;
    counts.push(
      struckAtMs === undefined ? { taskId, seconds } : { taskId, seconds, struckOn: struckOn(struckAtMs) },
    );
  }
  return counts;
}

export class CountedTime {
  private runs: Run[] = [];
  private open: Map<string, Tally> | null = null;

  /** `keepMs`: how long, by the page's clock, a counted second is kept for an absence found late. */
  constructor(private keepMs: number) {}

  setKeep(keepMs: number): void {
    this.keepMs = keepMs;
  }

  /** One second counted against `taskId`, stamped `atMs`; `struck` when it ran the task out. */
  record(atMs: number, taskId: string, struck: boolean, seenMs: number): void {
    const newest = this.runs[this.runs.length - 1];
    if (newest && atMs < newest.firstMs + newest.count * 1000) this.letGoFrom(atMs);
    const last = this.runs[this.runs.length - 1];
    const struckAtMs = struck ? atMs : undefined;
    if (
      last &&
      last.taskId === taskId &&
      last.struckAtMs === undefined &&
      atMs === last.firstMs + last.count * 1000
    ) {
      last.count += 1;
      last.struckAtMs = struckAtMs;
      last.seenMs = seenMs;
    } else {
      this.runs.push({ taskId, firstMs: atMs, count: 1, struckAtMs, seenMs });
    }
    if (this.open) add(this.open, taskId, 1, struckAtMs);
    this.forget(seenMs);
  }

  /** An absence began at `fromMs`: its seconds are summed from then until `end`. */
  begin(fromMs: number): void {
    this.open = this.tallyWithin(fromMs, Infinity);
  }

  get absent(): boolean {
    return this.open !== null;
  }

  /**
   * The absence begun with `begin` ended at `untilMs`: what the clock
   * counted in it, task by task in the order first counted. Seconds counted
   * after `untilMs`, before the return was noticed, are left out.
   */
  end(untilMs: number): AwayCount[] {
    const tallies = this.open ?? new Map<string, Tally>();
    this.open = null;
    // A second is stamped a whole second after the clock's previous reading,
    // which carries up to a second of time already passed: a second counted
    // before the return may bear a stamp up to a second after it.
    for (const [taskId, late] of this.tallyWithin(untilMs + STAMP_LEAD_MS, Infinity)) {
      const tally = tallies.get(taskId);
      if (!tally) continue;
      tally.seconds -= late.seconds;
      if (late.struckAtMs !== undefined && tally.struckAtMs === late.struckAtMs) delete tally.struckAtMs;
    }
    return asCounts(tallies);
  }

  /** What the clock counted between `fromMs` and `untilMs`, for an absence found once over. */
  between(fromMs: number, untilMs: number): AwayCount[] {
    return asCounts(this.tallyWithin(fromMs, untilMs));
  }

  private tallyWithin(fromMs: number, untilMs: number): Map<string, Tally> {
    const tallies = new Map<string, Tally>();
    for (const run of this.runs) {
      const seconds = secondsWithin(run, fromMs, untilMs);
      if (seconds === 0) continue;
      const struck =
        run.struckAtMs !== undefined && run.struckAtMs > fromMs && run.struckAtMs <= untilMs
          ? run.struckAtMs
          : undefined;
      add(tallies, run.taskId, seconds, struck);
    }
    return tallies;
  }

  /**
   * A second stamped no later than one already kept: the clock was set back.
   * Seconds kept from before it can't be told apart by their stamps from
   * those counted since (the same wall-clock times come round again), so
   * those stamped at or after `atMs` are let go: an absence found later in
   * those times counts each second once, not also the ones lived before.
   */
  private letGoFrom(atMs: number): void {
    this.runs = this.runs.flatMap((run) => {
      const kept = Math.min(run.count, Math.max(0, Math.ceil((atMs - run.firstMs) / 1000)));
      if (kept === run.count) return [run];
      if (kept === 0) return [];
      return [{ ...run, count: kept, struckAtMs: undefined }];
    });
  }

  private forget(nowMs: number): void {
    let stale = 0;
    while (stale < this.runs.length && this.runs[stale]!.seenMs < nowMs - this.keepMs) stale++;
    if (stale > 0) this.runs.splice(0, stale);
  }
}
