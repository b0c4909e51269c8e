// The words of the away card: how long, why, and what it cost.
import type { AwayCause, AwayReport } from "../../engine/away";
import { formatClock } from "../../engine/time";

const WHY: Record<AwayCause, string> = {
  sleep: "asleep",
  lock: "screen locked",
  idle: "idle",
  clock: "the clock changed",
};

/** "45 s", "20 min", "1 h 5 min". */
export function awayDuration(ms: number): string {
  const seconds = Math.max(0, Math.round(ms / 1000));
  if (seconds < 60) return `${seconds} s`;
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes} min`;
  return `${Math.floor(minutes / 60)} h ${minutes % 60} min`;
}

/** "Away 20 min (asleep)". */
export function awaySummary(report: AwayReport): string {
  return `Away ${awayDuration(report.awayMs)} (${WHY[report.cause]})`;
}

/** "09:50 counted, ran out (+1)" for one task. */
export function awayCost(count: AwayReport["counts"][number]): string {
  const counted = `${formatClock(count.seconds)} counted`;
  return count.struckOn !== undefined ? `${counted}, ran out (+1)` : counted;
}
