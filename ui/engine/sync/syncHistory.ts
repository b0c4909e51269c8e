// What the other machines did, for this machine's History: the events their
// changes made in the merge, each with the machine's name and its own time,
// and every edit that lost to another. Each record is told once: its key
// ("<device id>:<seq>") goes with the event, and those already in History
// are passed over, also after a restart.
import { type HistoryEntry, historyEntriesFor, historyTitle } from "../history";
import type { AppState } from "../types";
import type { ReplayStep } from "./replay";

/**
 * The History entries of `steps` not yet in `told` (which this adds them
 * to); `nameOf` gives a device's name, `own` is this device. What this
 * device did itself is in History already, but for an edit of its own that
 * overwrote another's.
 */
export function historyOfSteps(
  steps: readonly ReplayStep[],
  own: string,
  told: Set<string>,
  nameOf: (device: string) => string,
  state: AppState,
): HistoryEntry[] {
  const entries: HistoryEntry[] = [];
  for (const step of steps) {
    if (step.device === null || step.seq === null || step.stamp === null) continue;
    const key = `${step.device}:${step.seq}`;
    const at = new Date(step.stamp.wallMs).toISOString();
    const device = nameOf(step.device);
    if (step.device !== own && !told.has(key)) {
      told.add(key);
      for (const entry of historyEntriesFor(step.outcome))
        entries.push({ ...entry, device, syncRecord: key, at });
    }
    for (const [index, lost] of step.lost.entries()) {
      const lostKey = `${key}:lost${index}`;
      if (told.has(lostKey)) continue;
      told.add(lostKey);
      const task = state.tasks.find((candidate) => candidate.id === lost.taskId);
      const title = lost.field === "title" ? String(lost.value) : (task?.title ?? "");
      const budget = lost.field === "seconds" ? Number(lost.value ?? 0) : (task?.timeAssignedSeconds ?? 0);
      entries.push({
        taskId: lost.taskId,
        title: historyTitle(title),
        budgetSeconds: budget,
        usedSeconds: 0,
        kind: "edit_lost",
        addedSeconds: 0,
        scoreChange: 0,
        device,
        syncRecord: lostKey,
        at,
      });
    }
  }
  return entries;
}
