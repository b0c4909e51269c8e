// How much time a task has: the one place that reads a task's time fields.
//
// A task's budget is `timeAssignedSeconds`; what is left of it is
// `remainingSeconds` (present whenever a budget is). Lowering a budget below
// the time already used leaves an open task at 0 s: it has a time set but
// none left, stays "pending", and the clock never strikes it.
import { formatClock } from "./time";
import type { Task } from "./types";

/** The seconds the task counts down from now: left, else budget, else 0. */
export function secondsLeft(task: Task): number {
  return task.remainingSeconds ?? task.timeAssignedSeconds ?? 0;
}

/** Whether the clock would count this task down when it is active. */
export function hasTimeLeft(task: Task): boolean {
  return secondsLeft(task) > 0;
}

/**
 * Whether the task was given a time at all: the reminder asks for a time
 * only for a task that has none, not for one whose time has run down to 0.
 */
export function hasTimeSet(task: Task): boolean {
  const time = task.timeAssignedSeconds ?? task.remainingSeconds;
  return typeof time === "number" && time > 0;
}

/** The time as rows, the header and the spotlight show it: "24:13", or "---" without time. */
export function clockText(task: Task): string {
  return formatClock(task.remainingSeconds ?? task.timeAssignedSeconds);
}
