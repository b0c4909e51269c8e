import { describe, expect, it } from "vitest";
import { onlyTheClockMoved } from "./clockOnly";
import { taskReducer } from "./reducer";
import { T1, stateWith, task } from "./testing";
import type { AppState, TaskAction } from "./types";

const counting = (remainingSeconds: number, status: "pending" | "in_progress" = "in_progress") =>
  stateWith([
    task("done", { status: "completed" }),
    task("a", { status, timeAssignedSeconds: 600, remainingSeconds }),
    task("b", { timeAssignedSeconds: 300, remainingSeconds: 300 }),
  ]);

const tick: TaskAction = { type: "tick", now: T1 };

describe("onlyTheClockMoved", () => {
  it.each<[string, AppState, (state: AppState) => AppState, boolean]>([
    ["a second off the counting task", counting(500), (s) => taskReducer(s, tick), true],
    [
      "the second that starts a task (its status moves too)",
      counting(600, "pending"),
      (s) => taskReducer(s, tick),
      false,
    ],
    ["the last second, which strikes it and scores", counting(1), (s) => taskReducer(s, tick), false],
    [
      "a pause",
      counting(500),
      (s) => taskReducer(s, { type: "pauseTask", payload: { taskId: "a", now: T1 } }),
      false,
    ],
    [
      "a task added",
      counting(500),
      (s) => taskReducer(s, { type: "addTask", payload: { id: "c", title: "New", now: T1 } }),
      false,
    ],
    ["nothing at all", counting(500), (s) => ({ ...s }), true],
    [
      "two tasks' time",
      counting(500),
      (s) => ({ ...s, tasks: s.tasks.map((t) => ({ ...t, remainingSeconds: 1 })) }),
      false,
    ],
    ["the tasks reordered", counting(500), (s) => ({ ...s, tasks: [...s.tasks].reverse() }), false],
    [
      "a field added to the counting task",
      counting(500),
      (s) => ({ ...s, tasks: s.tasks.map((t) => (t.id === "a" ? { ...t, completedAt: T1 } : t)) }),
      false,
    ],
    ["the settings, even equal", counting(500), (s) => ({ ...s, preferences: { ...s.preferences } }), false],
  ])("%s", (_, before, change, expected) => {
    expect(onlyTheClockMoved(before, change(before))).toBe(expected);
  });
});
