// What an absence cost, as the user is shown it and History keeps it.
import type { HistoryEntry } from "./history";
import type { AwayCount, Stats } from "./types";

export type AwayCause = "sleep" | "lock" | "idle" | "clock";

/** An absence the user hasn't answered yet, and what it cost. */
export interface AwayReport {
  fromMs: number;
  untilMs: number;
  /** The length of the absences in it (several, when they came one after another). */
  awayMs: number;
  cause: AwayCause;
  /** Keep counting: what the clock counted against each task, with its title then. */
  counts: (AwayCount & { title: string })[];
  /** Pause: the task paused as the user left. */
  pausedTaskId: string | null;
  statsWhenLeft: Stats;
  /** The task the clock was counting as the user left ("" when none). */
  taskId: string;
  title: string;
}

/**
 * `later` added to `earlier`, still unanswered (two sleeps in a row): one
 * report from the first start to the last end, each task's seconds summed.
 */
export function joinReports(earlier: AwayReport, later: AwayReport): AwayReport {
  const joined = new Map(earlier.counts.map((count) => [count.taskId, { ...count }]));
  for (const count of later.counts) {
    const before = joined.get(count.taskId);
    if (!before) {
      joined.set(count.taskId, count);
      continue;
    }
    before.seconds += count.seconds;
    if (count.struckOn !== undefined) before.struckOn = count.struckOn;
  }
  return {
    ...earlier,
    untilMs: later.untilMs,
    awayMs: earlier.awayMs + later.awayMs,
    counts: [...joined.values()],
  };
}

export function countedSeconds(counts: readonly AwayCount[]): number {
  return counts.reduce((sum, count) => sum + count.seconds, 0);
}

/** The History line of an absence: what the clock counted in it, and whether that went back. */
export function awayHistoryEntry(report: AwayReport, counted: number, givenBack: boolean): HistoryEntry {
  return {
    taskId: report.taskId,
    title: report.title,
    budgetSeconds: 0,
    usedSeconds: counted,
    kind: "away",
    addedSeconds: 0,
    scoreChange: 0,
    from: new Date(report.fromMs).toISOString(),
    until: new Date(Math.max(report.untilMs, report.fromMs)).toISOString(),
    cause: report.cause,
    givenBack,
  };
}
