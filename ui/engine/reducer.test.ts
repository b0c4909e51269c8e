import { describe, expect, it } from "vitest";
import { INT32_MAX, MAX_TASK_SECONDS } from "./limits";
import { applyAction, taskReducer } from "./reducer";
import { T0, T1, stateWith, task } from "./testing";
import type { AppState, TaskAction } from "./types";

const NOW = "2024-05-01T12:00:00.000Z";

function apply(state: AppState, ...actions: TaskAction[]): AppState {
  return actions.reduce(taskReducer, state);
}

function statuses(state: AppState) {
  return state.tasks.map((t) => t.status);
}

describe("tick", () => {
  it("returns the same state when no task is open", () => {
    const state = stateWith([task("a", { status: "completed" })]);
    expect(taskReducer(state, { type: "tick", now: NOW })).toBe(state);
  });

  it.each([
    ["paused", task("a", { timeAssignedSeconds: 60, remainingSeconds: 60, isPaused: true })],
    ["without time", task("a")],
    ["at 0 seconds", task("a", { timeAssignedSeconds: 60, remainingSeconds: 0 })],
  ])("holds a %s active task: a new state, nothing counted", (_, held) => {
    const state = stateWith([held]);
    const next = taskReducer(state, { type: "tick", now: NOW });
    expect(next).not.toBe(state);
    expect(next.tasks[0]!.remainingSeconds).toBe(held.remainingSeconds);
    expect(next.score).toBe(0);
    expect(next.stats).toBe(state.stats);
  });

  it("counts down, then strikes and moves on to the next open task", () => {
    const state = stateWith([
      task("a", { timeAssignedSeconds: 600, remainingSeconds: 2 }),
      task("b", { timeAssignedSeconds: 60 }),
    ]);
    const once = taskReducer(state, { type: "tick", now: T0 });
    expect(once.tasks[0]).toMatchObject({ remainingSeconds: 1, status: "in_progress", updatedAt: T0 });
    const twice = taskReducer(once, { type: "tick", now: T1 });
    expect(twice.tasks[0]).toMatchObject({
      remainingSeconds: 0,
      status: "struck",
      completedAt: T1,
      history: [{ type: "auto_complete", amountSeconds: 600, at: T1 }],
    });
    expect(statuses(twice)).toEqual(["struck", "in_progress"]);
    expect(twice.score).toBe(1);
    expect(twice.stats).toEqual({ totalCompleted: 1, todayCompleted: 1, lastCompletionDate: "2024-05-01" });
    expect(twice.meta.lastSavedAt).toBe(T0);
  });

  it("runs on through the queue: three ticks strike A (1 s) and B (2 s)", () => {
    const state = stateWith([
      task("a", { timeAssignedSeconds: 1, remainingSeconds: 1 }),
      task("b", { timeAssignedSeconds: 2, remainingSeconds: 2 }),
    ]);
    const tick: TaskAction = { type: "tick", now: NOW };
    const after = apply(state, tick, tick, tick);
    expect(statuses(after)).toEqual(["struck", "struck"]);
    expect(after.score).toBe(2);
    expect(after.stats.totalCompleted).toBe(2);
  });
});

describe("manualComplete", () => {
  it("completes an untimed active task for 2 points", () => {
    const next = taskReducer(stateWith([task("a"), task("b")]), { type: "manualComplete", now: NOW });
    expect(next.tasks[0]).toMatchObject({
      status: "completed",
      remainingSeconds: 0,
      completedAt: NOW,
      history: [{ type: "manual_complete", amountSeconds: 0, at: NOW }],
    });
    expect(next.score).toBe(2);
    expect(next.stats.totalCompleted).toBe(1);
    expect(next.meta.lastSavedAt).toBe(NOW);
  });

  it("returns the same state when no task is open", () => {
    const state = stateWith([]);
    expect(taskReducer(state, { type: "manualComplete", now: NOW })).toBe(state);
  });
});

describe("addTime", () => {
  const add = (seconds: number) =>
    ({ type: "addTime", payload: { taskId: "a", seconds, now: NOW } }) as const;

  it("gives an untimed task its first budget for free", () => {
    const next = taskReducer(stateWith([task("a")]), add(300));
    expect(next.tasks[0]).toMatchObject({
      timeAssignedSeconds: 300,
      remainingSeconds: 300,
      status: "in_progress",
    });
    expect(next.score).toBe(0);
  });

  it("costs a point on a task that already had time", () => {
    const next = taskReducer(
      stateWith([task("a", { timeAssignedSeconds: 600, remainingSeconds: 10 })]),
      add(300),
    );
    expect(next.tasks[0]).toMatchObject({ timeAssignedSeconds: 900, remainingSeconds: 310 });
    expect(next.score).toBe(-1);
    expect(next.tasks[0]!.history).toEqual([{ type: "add_time", amountSeconds: 300, at: NOW }]);
  });

  it("reopens a struck task, which becomes active when it stands first", () => {
    const state = stateWith([
      task("a", { timeAssignedSeconds: 600, remainingSeconds: 0, status: "struck", completedAt: T0 }),
      task("b", { timeAssignedSeconds: 60, status: "in_progress" }),
    ]);
    const next = taskReducer(state, add(300));
    expect(next.tasks[0]).toMatchObject({
      timeAssignedSeconds: 900,
      remainingSeconds: 300,
      status: "in_progress",
    });
    expect(next.tasks[0]!.completedAt).toBeUndefined();
    expect(statuses(next)).toEqual(["in_progress", "pending"]);
    expect(next.score).toBe(-1);
    expect(next.stats).toBe(state.stats);
  });

  it.each([
    ["completed by hand", { type: "manualComplete", now: T1 }, 2],
    ["run out again", { type: "tick", now: T1 }, 1],
  ] as const)("counts a task run out, given more time and then %s once", (_, finish, points) => {
    const state = stateWith([
      task("a", { timeAssignedSeconds: 1, remainingSeconds: 1, status: "in_progress" }),
    ]);
    const ranOut = taskReducer(state, { type: "tick", now: T0 });
    expect(ranOut.stats.totalCompleted).toBe(1);
    const reopened = taskReducer(ranOut, { type: "addTime", payload: { taskId: "a", seconds: 1, now: T0 } });
    const finished = taskReducer(reopened, finish);
    expect(finished.tasks[0]).toMatchObject({
      status: points === 2 ? "completed" : "struck",
      completedAt: T1,
    });
    expect(finished.stats).toEqual(ranOut.stats);
    expect(finished.score).toBe(1 - 1 + points);
  });

  it.each([
    ["up to the longest a task may be", MAX_TASK_SECONDS - 5, MAX_TASK_SECONDS, 5],
    ["nothing to an older file's longer budget, never cutting it", INT32_MAX - 5, INT32_MAX - 5, 0],
  ])("adds %s", (_, before, after, amount) => {
    const next = taskReducer(stateWith([task("a", { timeAssignedSeconds: before })]), add(600));
    expect(next.tasks[0]).toMatchObject({ timeAssignedSeconds: after, remainingSeconds: after });
    expect(next.tasks[0]!.history.at(-1)).toMatchObject({ type: "add_time", amountSeconds: amount });
  });
});

describe("updateTask", () => {
  const update = (seconds?: number) =>
    ({ type: "updateTask", payload: { taskId: "a", title: "New", seconds, now: NOW } }) as const;

  it.each([
    {
      name: "raising a budget keeps the time used and costs a point",
      before: task("a", { timeAssignedSeconds: 600, remainingSeconds: 100 }),
      seconds: 900,
      after: { timeAssignedSeconds: 900, remainingSeconds: 400, status: "in_progress" },
      score: -1,
    },
    {
      name: "a first budget is free",
      before: task("a"),
      seconds: 900,
      after: { timeAssignedSeconds: 900, remainingSeconds: 900, status: "in_progress" },
      score: 0,
    },
    {
      name: "lowering below the time used leaves 0 and a pending task",
      before: task("a", { timeAssignedSeconds: 600, remainingSeconds: 100 }),
      seconds: 300,
      after: { timeAssignedSeconds: 300, remainingSeconds: 0, status: "pending" },
      score: 0,
    },
    {
      name: "raising a completed task reopens it",
      before: task("a", {
        timeAssignedSeconds: 600,
        remainingSeconds: 0,
        status: "completed",
        completedAt: T0,
      }),
      seconds: 900,
      after: { remainingSeconds: 300, status: "in_progress", completedAt: undefined },
      score: -1,
    },
    {
      name: "no time on a completed task keeps it completed",
      before: task("a", {
        timeAssignedSeconds: 600,
        remainingSeconds: 0,
        status: "completed",
        completedAt: T0,
      }),
      seconds: undefined,
      after: {
        timeAssignedSeconds: undefined,
        remainingSeconds: undefined,
        status: "completed",
        completedAt: T0,
      },
      score: 0,
    },
  ])("$name", ({ before, seconds, after, score }) => {
    const next = taskReducer(stateWith([before]), update(seconds));
    const present = Object.fromEntries(Object.entries(after).filter(([, v]) => v !== undefined));
    expect(next.tasks[0]).toMatchObject({ ...present, title: "New", updatedAt: NOW });
    for (const [key, value] of Object.entries(after)) {
      if (value === undefined) expect(next.tasks[0]).not.toHaveProperty(key);
    }
    expect(next.score).toBe(score);
    expect(next.tasks[0]!.history).toEqual([]);
  });
});

describe("queue actions", () => {
  it("reorders by the listed ids, skipping unknown and repeated ones", () => {
    const state = stateWith([task("a"), task("b"), task("c")]);
    const next = taskReducer(state, {
      type: "reorderTasks",
      payload: { orderedTaskIds: ["c", "x", "a", "c"], now: NOW },
    });
    expect(next.tasks.map((t) => t.id)).toEqual(["c", "a", "b"]);
    expect(statuses(next)).toEqual(["pending", "pending", "pending"]);
    expect(taskReducer(state, { type: "reorderTasks", payload: { orderedTaskIds: [], now: NOW } })).toBe(
      state,
    );
  });

  it.each<TaskAction>([
    { type: "deleteTasks", payload: { taskIds: ["x"], now: NOW } },
    { type: "addTime", payload: { taskId: "x", seconds: 60, now: NOW } },
    { type: "updateTask", payload: { taskId: "x", title: "t", seconds: 60, now: NOW } },
    { type: "pauseTask", payload: { taskId: "x", now: NOW } },
    { type: "resumeTask", payload: { taskId: "x", now: NOW } },
  ])("$type with an unknown id changes only lastSavedAt", (action) => {
    const state = stateWith([
      task("a", { timeAssignedSeconds: 5, remainingSeconds: 5, status: "in_progress" }),
    ]);
    const next = taskReducer(state, action);
    expect(next).not.toBe(state);
    expect(next.tasks).toEqual(state.tasks);
    expect(next.score).toBe(0);
    expect(next.meta.lastSavedAt).toBe(NOW);
  });

  it("adds a task with the action's id at the end; 0 seconds is a time that never strikes", () => {
    const next = taskReducer(stateWith([]), {
      type: "addTask",
      payload: { id: "t", title: "T", seconds: 0, now: NOW },
    });
    expect(next.tasks[0]).toMatchObject({
      id: "t",
      title: "T",
      timeAssignedSeconds: 0,
      remainingSeconds: 0,
      status: "pending",
    });
    expect(taskReducer(next, { type: "tick", now: NOW }).tasks[0]!.status).toBe("pending");
    const untimed = taskReducer(next, { type: "addTask", payload: { id: "u", title: "U", now: NOW } });
    expect(untimed.tasks[1]).not.toHaveProperty("timeAssignedSeconds");
  });

  it.each([
    ["Before\u0000After", "BeforeAfter"],
    ["Tab\there", "Tab here"],
    ["Bell\u0007 and \u001b[31mred\u009b", "Bell and [31mred"],
    ["First line\nsecond line", "First line second line"],
    ["Windows\r\nline\rOld Mac", "Windows line Old Mac"],
    ["Two  spaces \u2028and\u0085more", "Two  spaces  and more"],
    ["كتابة التقرير \u202e", "كتابة التقرير \u202e"],
  ])("keeps text, not control codes, in a title: %j", (title, kept) => {
    const added = taskReducer(stateWith([]), { type: "addTask", payload: { id: "a", title, now: NOW } });
    expect(added.tasks[0]!.title).toBe(kept);
    const edited = taskReducer(added, { type: "updateTask", payload: { taskId: "a", title, now: NOW } });
    expect(edited.tasks[0]!.title).toBe(kept);
  });

  it.each([
    { type: "deleteTasks", payload: { taskIds: ["a"], now: NOW } },
    { type: "deleteTask", payload: { taskId: "a", now: NOW } },
  ] as const)("deleting the active task makes the next open task active ($type)", (action) => {
    const state = stateWith([task("a", { timeAssignedSeconds: 5 }), task("b", { timeAssignedSeconds: 5 })]);
    const next = taskReducer(state, action);
    expect(next.tasks.map((t) => [t.id, t.status])).toEqual([["b", "in_progress"]]);
    expect(next.meta.lastSavedAt).toBe(NOW);
  });

  it("deletes several tasks in one change, and says which went; ids of no task change nothing", () => {
    const state = stateWith([task("a"), task("b"), task("c")]);
    const { state: next, outcome } = applyAction(state, {
      type: "deleteTasks",
      payload: { taskIds: ["c", "a", "zz"], now: NOW },
    });
    expect(next.tasks.map((t) => t.id)).toEqual(["b"]);
    expect(outcome.deleted.map((t) => t.id)).toEqual(["a", "c"]);
    const none = applyAction(state, { type: "deleteTasks", payload: { taskIds: ["zz"], now: NOW } });
    expect(none.state.tasks).toEqual(state.tasks);
    expect(none.outcome.deleted).toEqual([]);
  });

  it("pauses any task without renormalizing; pins without touching lastSavedAt", () => {
    const state = stateWith([task("a"), task("b")]);
    const paused = taskReducer(state, { type: "pauseTask", payload: { taskId: "b", now: NOW } });
    expect(paused.tasks[1]).toMatchObject({ isPaused: true, updatedAt: NOW, status: "pending" });
    expect(paused.tasks[0]).toBe(state.tasks[0]);
    const pinned = taskReducer(state, { type: "setAlwaysOnTop", payload: { value: false } });
    expect(pinned.preferences.alwaysOnTop).toBe(false);
    expect(pinned.meta).toBe(state.meta);
  });

  it("hydrates from the payload, normalized; an unknown action changes nothing", () => {
    const payload = stateWith([task("a", { timeAssignedSeconds: 30 })], { score: 7 });
    const next = taskReducer(stateWith([]), { type: "hydrate", payload });
    expect(next.score).toBe(7);
    expect(next.tasks[0]).toMatchObject({ remainingSeconds: 30, status: "in_progress" });
    const state = stateWith([]);
    expect(taskReducer(state, { type: "bogus" } as never)).toBe(state);
  });
});

it("never changes its input", () => {
  const state = stateWith([task("a", { timeAssignedSeconds: 2, remainingSeconds: 1 }), task("b")]);
  const copy = structuredClone(state);
  apply(
    state,
    { type: "tick", now: NOW },
    { type: "addTime", payload: { taskId: "a", seconds: 60, now: NOW } },
    { type: "updateTask", payload: { taskId: "b", title: "x", seconds: 60, now: NOW } },
    { type: "manualComplete", now: NOW },
  );
  expect(state).toEqual(copy);
});

describe("addTasks", () => {
  it.each([
    ["an empty queue", stateWith([])],
    ["a queue with an open task", stateWith([task("a", { status: "in_progress" })])],
    ["a queue of finished tasks", stateWith([task("a", { status: "completed" })])],
  ])("gives what adding the tasks one by one gives, on %s", (_name, state) => {
    const added = [
      { id: "n1", title: "One", seconds: 90 },
      { id: "n2", title: "Two" },
      { id: "n3", title: "Three", seconds: 3e12 },
    ];
    const oneByOne = added.reduce(
      (current, item) => taskReducer(current, { type: "addTask", payload: { ...item, now: T1 } }),
      state,
    );
    expect(taskReducer(state, { type: "addTasks", payload: { tasks: added, now: T1 } })).toEqual(oneByOne);
  });
});
