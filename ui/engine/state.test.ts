import { describe, expect, it } from "vitest";
import { createInitialState, nextStats, normalizeTasks } from "./state";
import { stateWith, task } from "./testing";

describe("normalizeTasks", () => {
  it.each([
    {
      name: "completed, timed, untimed",
      tasks: [task("a", { status: "completed" }), task("b", { timeAssignedSeconds: 300 }), task("c")],
      statuses: ["completed", "in_progress", "pending"],
    },
    {
      name: "the first open task is active even without time",
      tasks: [task("a"), task("b", { timeAssignedSeconds: 300 })],
      statuses: ["pending", "pending"],
    },
    {
      name: "0 remaining wins over a positive budget",
      tasks: [task("a", { timeAssignedSeconds: 300, remainingSeconds: 0 })],
      statuses: ["pending"],
    },
    {
      name: "unlisted statuses are reopened",
      tasks: [
        task("a", { status: "paused" as never, remainingSeconds: 5 }),
        task("b", { status: "in_progress" }),
      ],
      statuses: ["in_progress", "pending"],
    },
  ])("$name", ({ tasks, statuses }) => {
    expect(normalizeTasks(tasks).map((t) => t.status)).toEqual(statuses);
  });

  it("copies tasks and histories, fills the remaining time and leaves the input alone", () => {
    const input = [
      task("a", { timeAssignedSeconds: 60, history: [{ type: "add_time", amountSeconds: 1, at: "x" }] }),
    ];
    const frozen = structuredClone(input);
    const [copy] = normalizeTasks(input);
    expect(copy!.remainingSeconds).toBe(60);
    expect(copy!.history).not.toBe(input[0]!.history);
    expect(copy!.history[0]).not.toBe(input[0]!.history[0]);
    expect(input).toEqual(frozen);
  });

  it("gives a task without history an empty one", () => {
    const [copy] = normalizeTasks([{ ...task("a"), history: undefined as never }]);
    expect(copy!.history).toEqual([]);
  });
});

describe("nextStats", () => {
  it("restarts today's count on a new UTC date and keeps counting the total", () => {
    let state = stateWith([]);
    state = { ...state, stats: nextStats(state, "2024-05-01T23:59:59.000Z") };
    expect(state.stats).toEqual({ totalCompleted: 1, todayCompleted: 1, lastCompletionDate: "2024-05-01" });
    state = { ...state, stats: nextStats(state, "2024-05-01T23:59:59.500Z") };
    expect(state.stats.todayCompleted).toBe(2);
    state = { ...state, stats: nextStats(state, "2024-05-02T00:00:01.000Z") };
    expect(state.stats).toEqual({ totalCompleted: 3, todayCompleted: 1, lastCompletionDate: "2024-05-02" });
  });

  it("counts from 1 when the placeholder has no date", () => {
    const placeholder = createInitialState("0.0.0", "2024-05-01T00:00:00.000Z");
    expect(placeholder.stats.lastCompletionDate).toBeUndefined();
    expect(nextStats(placeholder, "2024-05-01T01:00:00.000Z").todayCompleted).toBe(1);
  });
});
