import { describe, expect, it } from "vitest";
import { taskReducer } from "./reducer";
import { normalizeTasks } from "./state";
import { clockText, hasTimeLeft, hasTimeSet, secondsLeft } from "./taskTime";
import { stateWith, task, T0 } from "./testing";
import type { Task } from "./types";

// A budget lowered below the time already used: 600 s with 100 s left,
// edited to 300 s, leaves an open task with a time set and none left.
const lowered = taskReducer(stateWith([task("a", { timeAssignedSeconds: 600, remainingSeconds: 100 })]), {
  type: "updateTask",
  payload: { taskId: "a", title: "A", seconds: 300, now: T0 },
}).tasks[0]!;

describe.each<[string, Task, number, boolean, boolean, string, Task["status"]]>([
  // name, task, secondsLeft, hasTimeLeft, hasTimeSet (no reminder), clock, status when active
  ["no time", task("a"), 0, false, false, "---", "pending"],
  [
    "a full budget",
    task("a", { timeAssignedSeconds: 300, remainingSeconds: 300 }),
    300,
    true,
    true,
    "05:00",
    "in_progress",
  ],
  ["budget only", task("a", { timeAssignedSeconds: 90 }), 90, true, true, "01:30", "in_progress"],
  ["a lowered budget, used up", lowered, 0, false, true, "00:00", "pending"],
  [
    "a time of 0",
    task("a", { timeAssignedSeconds: 0, remainingSeconds: 0 }),
    0,
    false,
    false,
    "00:00",
    "pending",
  ],
  [
    "a negative time",
    task("a", { timeAssignedSeconds: -300, remainingSeconds: -300 }),
    -300,
    false,
    false,
    "00:00",
    "pending",
  ],
])("a task with %s", (_name, subject, left, timeLeft, timeSet, clock, status) => {
  it("reads the same everywhere", () => {
    expect(secondsLeft(subject)).toBe(left);
    expect(hasTimeLeft(subject)).toBe(timeLeft);
    expect(hasTimeSet(subject)).toBe(timeSet);
    expect(clockText(subject)).toBe(clock);
    expect(normalizeTasks([subject])[0]!.status).toBe(status);
  });

  it("counts down only when it has time left", () => {
    const state = stateWith(normalizeTasks([subject]));
    const ticked = taskReducer(state, { type: "tick", now: T0 }).tasks[0]!;
    expect(secondsLeft(ticked)).toBe(timeLeft ? left - 1 : left);
    expect(ticked.status).not.toBe("struck");
  });
});

it("a lowered budget keeps the time used: 600 s with 100 s left, edited to 300 s, is open at 0 s", () => {
  expect(lowered).toMatchObject({ timeAssignedSeconds: 300, remainingSeconds: 0, status: "pending" });
});
