// The finished tasks of the History as estimates against the time they
// really took. Time counted while the user was away and kept is taken off
// (the task active when they left carries it); time given back is already
// off the task, and a run-out undone by a give-back isn't a finish at all.
import { type HistoryEvent, countedEvents, estimateOf, isFinished } from "../history";

export interface RecordedTask {
  at: string;
  /** The first estimate, and the time the task took (at least, when it ran out). */
  estimateSeconds: number;
  takenSeconds: number;
  ranOut: boolean;
}

/** Finished tasks that had an estimate, oldest first, from `since` (a history time) on. */
export function recordedTasks(events: readonly HistoryEvent[], since = ""): RecordedTask[] {
  const keptAway = new Map<string, number>();
  const recorded: RecordedTask[] = [];
  for (const event of countedEvents(events)) {
    if (event.kind === "away") {
      if (event.givenBack !== true && event.taskId !== "" && event.usedSeconds > 0) {
        keptAway.set(event.taskId, (keptAway.get(event.taskId) ?? 0) + event.usedSeconds);
      }
      continue;
    }
    if (!isFinished(event)) continue;
    const away = keptAway.get(event.taskId) ?? 0;
    keptAway.delete(event.taskId);
    const estimateSeconds = estimateOf(event);
    if (estimateSeconds <= 0 || event.at < since) continue;
    recorded.push({
      at: event.at,
      estimateSeconds,
      takenSeconds: Math.max(0, event.usedSeconds - away),
      ranOut: event.kind === "ran_out",
    });
  }
  return recorded;
}
