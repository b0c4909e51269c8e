// The small functions every other part of the engine builds on.
import { secondsLeft } from "./taskTime";
import type { AppState, Stats, Task, TaskStatus } from "./types";

/** The placeholder the page holds until the stored state arrives. */
export function createInitialState(appVersion: string, now: string): AppState {
  return {
    score: 0,
    tasks: [],
    stats: { totalCompleted: 0, todayCompleted: 0 },
    meta: { lastSavedAt: now, appVersion },
    preferences: { alwaysOnTop: true },
  };
}

export function isOpen(task: Pick<Task, "status">): boolean {
  return task.status !== "completed" && task.status !== "struck";
}

/** The index of the first open task, or -1. */
export function findActiveTaskIndex(tasks: readonly Task[]): number {
  return tasks.findIndex(isOpen);
}

/** The active task: the first open one, if any. */
export function selectActiveTask(state: Pick<AppState, "tasks">): Task | undefined {
  return state.tasks.find(isOpen);
}

/**
 * Copies every task (with its history) and settles the statuses: the first
 * open task is "in_progress" when it has seconds left, else "pending"; every
 * later open task is "pending". The input is not changed.
 */
export function normalizeTasks(tasks: readonly Task[]): Task[] {
  let activeSeen = false;
  return tasks.map((original) => {
    const task: Task = {
      ...original,
      history: (original.history ?? []).map((entry) => ({ ...entry })),
      status: original.status ?? "pending",
    };
    if (typeof task.timeAssignedSeconds === "number" && typeof task.remainingSeconds !== "number") {
      task.remainingSeconds = task.timeAssignedSeconds;
    }
    task.status = settledStatus(task, activeSeen);
    if (isOpen(task)) activeSeen = true;
    return task;
  });
}

function settledStatus(task: Task, activeSeen: boolean): TaskStatus {
  if (!isOpen(task)) return task.status;
  return !activeSeen && secondsLeft(task) > 0 ? "in_progress" : "pending";
}

/**
 * The statuses normalizeTasks would give a queue that is already normalized
 * apart from the tasks an action just changed, without copying the tasks
 * whose status stays: a tick or an edit then costs one pass over the queue,
 * not a copy of every task and history.
 */
export function settleStatuses(tasks: readonly Task[]): Task[] {
  let activeSeen = false;
  return tasks.map((original) => {
    let task = original;
    if (typeof task.timeAssignedSeconds === "number" && typeof task.remainingSeconds !== "number") {
      task = { ...task, remainingSeconds: task.timeAssignedSeconds };
    }
    const status = settledStatus(task, activeSeen);
    if (isOpen(task)) activeSeen = true;
    return status === task.status ? task : { ...task, status };
  });
}

/**
 * Whether `task` has finished before: reopened by more time, it was
 * counted then, so finishing again counts no second completion.
 */
export function finishedBefore(task: Task): boolean {
  return task.history.some((entry) => entry.type === "auto_complete" || entry.type === "manual_complete");
}

/** The counters after one more completion at `at`. */
export function nextStats(state: AppState, at: string): Stats {
  const date = at.slice(0, 10);
  return {
    totalCompleted: state.stats.totalCompleted + 1,
    todayCompleted: state.stats.lastCompletionDate === date ? state.stats.todayCompleted + 1 : 1,
    lastCompletionDate: date,
  };
}
