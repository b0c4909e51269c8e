// A whole task and the counters, as a device that joins the folder brings
// them: read with the state file's rules (the same keys and types), from
// input no one here wrote. Times are kept within what a task may hold.
import { clampTaskSeconds } from "../limits";
import type { HistoryKind, Stats, Task, TaskHistoryEntry, TaskStatus } from "../types";
import { Refused, field, id, int32, object, objects, shortText, title } from "./fields";

const STATUSES: readonly TaskStatus[] = ["pending", "in_progress", "completed", "struck"];
const KINDS: readonly HistoryKind[] = ["auto_complete", "manual_complete", "add_time"];

function optional(record: Record<string, unknown>, key: string): unknown {
  return Object.hasOwn(record, key) && record[key] !== null ? record[key] : undefined;
}

function oneOf<T extends string>(value: unknown, allowed: readonly T[], key: string): T {
  if (!allowed.includes(value as T)) throw new Refused(`${key}: not one of ${allowed.join(", ")}`);
  return value as T;
}

function historyEntry(value: unknown, key: string): TaskHistoryEntry {
  const record = object(value, key);
  const entry: TaskHistoryEntry = {
    type: oneOf(field(record, "type", `${key}.type`), KINDS, `${key}.type`),
    at: shortText(field(record, "at", `${key}.at`), `${key}.at`),
  };
  const amount = optional(record, "amountSeconds");
  if (amount !== undefined) entry.amountSeconds = int32(amount, `${key}.amountSeconds`);
  return entry;
}

export function readTask(value: Record<string, unknown>, key: string): Task {
  const task: Task = {
    id: id(field(value, "id", `${key}.id`), `${key}.id`),
    title: title(field(value, "title", `${key}.title`), `${key}.title`),
    createdAt: shortText(field(value, "createdAt", `${key}.createdAt`), `${key}.createdAt`),
    updatedAt: shortText(field(value, "updatedAt", `${key}.updatedAt`), `${key}.updatedAt`),
    status: oneOf(field(value, "status", `${key}.status`), STATUSES, `${key}.status`),
    history: objects(field(value, "history", `${key}.history`), `${key}.history`, true).map((entry, i) =>
      historyEntry(entry, `${key}.history[${i}]`),
    ),
  };
  const completedAt = optional(value, "completedAt");
  if (completedAt !== undefined) task.completedAt = shortText(completedAt, `${key}.completedAt`);
  for (const time of ["timeAssignedSeconds", "remainingSeconds"] as const) {
    const seconds = optional(value, time);
    if (seconds !== undefined) task[time] = clampTaskSeconds(int32(seconds, `${key}.${time}`));
  }
  const paused = optional(value, "isPaused");
  if (paused !== undefined) {
    if (typeof paused !== "boolean") throw new Refused(`${key}.isPaused: not true or false`);
    task.isPaused = paused;
  }
  return task;
}

export function readStats(value: unknown, key: string): Stats {
  const record = object(value, key);
  const stats: Stats = {
    totalCompleted: int32(field(record, "totalCompleted", `${key}.totalCompleted`), `${key}.totalCompleted`),
    todayCompleted: int32(field(record, "todayCompleted", `${key}.todayCompleted`), `${key}.todayCompleted`),
  };
  const date = optional(record, "lastCompletionDate");
  if (date !== undefined) stats.lastCompletionDate = shortText(date, `${key}.lastCompletionDate`);
  return stats;
}
