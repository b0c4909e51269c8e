// Small builders for the engine's tests.
import { isPageCommand } from "../contract/contract";
import type { AppState, Task } from "./types";

export const T0 = "2024-05-01T10:00:00.000Z";
export const T1 = "2024-05-01T10:00:01.000Z";

export function task(id: string, fields: Partial<Task> = {}): Task {
  return {
    id,
    title: `Task ${id}`,
    createdAt: T0,
    updatedAt: T0,
    status: "pending",
    history: [],
    ...fields,
  };
}

export function stateWith(tasks: Task[], fields: Partial<AppState> = {}): AppState {
  return {
    score: 0,
    tasks,
    stats: { totalCompleted: 0, todayCompleted: 0, lastCompletionDate: "2024-04-30" },
    meta: { lastSavedAt: T0, appVersion: "1.0.0" },
    preferences: { alwaysOnTop: true },
    ...fields,
  };
}

/**
 * A fake host's first step: a command the contract doesn't know is refused,
 * as the real host refuses it, so a renamed command fails the page's tests.
 */
export function refuseUnknown(command: string): void {
  if (!isPageCommand(command)) throw `command ${command} not found`;
}
