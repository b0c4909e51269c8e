// The words of the away card: how long, why, and what it cost.
import type { AwayCause, AwayReport } from "../../engine/away";
import { formatClock } from "../../engine/time";
import { type MessageId, t } from "../../i18n/translate";

const WHY: Record<AwayCause, MessageId> = {
  sleep: "away.asleep",
  lock: "away.locked",
  idle: "away.idle",
  clock: "away.clockChanged",
};

/** "45 s", "20 min", "1 h 5 min". */
export function awayDuration(ms: number): string {
  const seconds = Math.max(0, Math.round(ms / 1000));
  if (seconds < 60) return t("away.seconds", { seconds });
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return t("away.minutes", { minutes });
  return t("away.hoursMinutes", { hours: Math.floor(minutes / 60), minutes: minutes % 60 });
}

/** "Away 20 min (asleep)". */
export function awaySummary(report: AwayReport): string {
  return t("away.summary", { duration: awayDuration(report.awayMs), why: t(WHY[report.cause]) });
}

/** "09:50 counted, ran out (+1)" for one task. */
export function awayCost(count: AwayReport["counts"][number]): string {
  const counted = formatClock(count.seconds);
  return count.struckOn !== undefined ? t("away.countedRanOut", { counted }) : t("away.counted", { counted });
}
