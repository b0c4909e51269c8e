// How close the estimates came, day by day and week by week: the time the
// finished tasks took over what they were first given (a task that ran out
// counts with the time it used), and each day's spread, the middle of its
// tasks' own ratios (the 20th to the 80th percentile).
import { type HistoryEvent, localDay, startOfLocalDay } from "../history";
import { type RecordedTask, recordedTasks } from "./records";

export interface DayAccuracy {
  /** Local date, "2026-12-17". */
  date: string;
  tasks: number;
  /** Time taken ÷ first estimates; null on a day with no finished task. */
  ratio: number | null;
  low: number | null;
  high: number | null;
}

function totalRatio(tasks: readonly RecordedTask[]): number | null {
  const estimated = tasks.reduce((sum, task) => sum + task.estimateSeconds, 0);
  if (estimated === 0) return null;
  return tasks.reduce((sum, task) => sum + task.takenSeconds, 0) / estimated;
}

/** The nearest-rank percentile of sorted values. */
function percentile(sorted: readonly number[], q: number): number {
  return sorted[Math.max(0, Math.ceil(q * sorted.length) - 1)]!;
}

/** Today and the days before it, oldest first, `days` in all. */
export function accuracyByDay(events: readonly HistoryEvent[], now: Date, days: number): DayAccuracy[] {
  const byDay = new Map<string, RecordedTask[]>();
  for (let back = days - 1; back >= 0; back--) byDay.set(localDay(startOfLocalDay(now, back)), []);
  for (const task of recordedTasks(events, startOfLocalDay(now, days - 1).toISOString())) {
    byDay.get(localDay(new Date(task.at)))?.push(task);
  }
  return [...byDay].map(([date, tasks]) => {
    const ratios = tasks.map((task) => task.takenSeconds / task.estimateSeconds).sort((a, b) => a - b);
    return {
      date,
      tasks: tasks.length,
      ratio: totalRatio(tasks),
      low: ratios.length > 0 ? percentile(ratios, 0.2) : null,
      high: ratios.length > 0 ? percentile(ratios, 0.8) : null,
    };
  });
}

export interface WeekReading {
  /** The last seven days, today among them, and the seven before; null without a finished task. */
  thisWeek: number | null;
  lastWeek: number | null;
}

export function weekReading(events: readonly HistoryEvent[], now: Date): WeekReading {
  const weekStart = startOfLocalDay(now, 6).toISOString();
  const tasks = recordedTasks(events, startOfLocalDay(now, 13).toISOString());
  return {
    thisWeek: totalRatio(tasks.filter((task) => task.at >= weekStart)),
    lastWeek: totalRatio(tasks.filter((task) => task.at < weekStart)),
  };
}
