import { describe, expect, it } from "vitest";
import type { AppState, Task } from "../types";
import type { SyncChange } from "./changes";
import { type DeviceRecord, mergeRecords } from "./deviceLog";
import { DeviceWriter } from "./deviceWriter";
import { emptyState, replay } from "./replay";
import { historyOfSteps } from "./syncHistory";

const A = "a".repeat(16);
const B = "b".repeat(16);
const T0 = Date.UTC(2026, 11, 18, 9, 0, 0);
const s = (seconds: number) => T0 + seconds * 1000;

/** Two devices' records, written as each would write them. */
function world() {
  const writers = { [A]: new DeviceWriter(A), [B]: new DeviceWriter(B) };
  const records: DeviceRecord[] = [];
  return {
    records,
    change(device: string, atSeconds: number, change: SyncChange) {
      records.push(writers[device]!.change(change, s(atSeconds)));
    },
    counted(device: string, taskId: string, from: number, until: number) {
      records.push(writers[device]!.counted({ taskId, fromMs: s(from), untilMs: s(until) }, s(until)));
    },
    /** The state every delivery order gives; fails unless they all agree. */
    state(untilSeconds: number): AppState {
      const orders = [records, [...records].reverse(), [...records.slice(1), records[0]!]];
      const states = orders.map(
        (order) => replay(emptyState(), mergeRecords([order]), s(untilSeconds)).state,
      );
      for (const other of states.slice(1)) expect(other).toEqual(states[0]);
      return states[0]!;
    },
  };
}

const add = (id: string, title: string, seconds: number | null = 600): SyncChange => ({
  type: "addTasks",
  tasks: [{ id, title, seconds }],
});
const byId = (state: AppState, id: string): Task | undefined => state.tasks.find((task) => task.id === id);

describe("replaying two devices' records", () => {
  it("shows a task added on one device on the other, and one completion scores once", () => {
    const w = world();
    w.change(A, 0, add("t1", "Write the report"));
    w.change(B, 10, { type: "manualComplete", taskId: "t1" });
    const state = w.state(20);
    expect(byId(state, "t1")).toMatchObject({ title: "Write the report", status: "completed" });
    expect(state.score).toBe(2);
    expect(state.stats).toMatchObject({
      totalCompleted: 1,
      todayCompleted: 1,
      lastCompletionDate: "2026-12-18",
    });
  });

  it("counts a second both machines counted once, and strikes where the union reaches the budget", () => {
    const w = world();
    w.change(A, 0, add("t1", "Read", 60));
    w.counted(A, "t1", 0, 40);
    w.counted(B, "t1", 20, 50); // 20 s of it on both
    let state = w.state(55);
    expect(byId(state, "t1")).toMatchObject({ remainingSeconds: 10, status: "in_progress" });
    w.counted(B, "t1", 50, 90);
    state = w.state(100);
    expect(byId(state, "t1")).toMatchObject({ status: "struck", completedAt: new Date(s(60)).toISOString() });
    expect(state.score).toBe(1);
  });

  it("lets a completion stand while the other machine went on counting", () => {
    const w = world();
    w.change(A, 0, add("t1", "Read", 60));
    w.counted(A, "t1", 0, 30);
    w.change(A, 30, { type: "manualComplete", taskId: "t1" });
    w.counted(B, "t1", 0, 90); // B never heard of the completion
    const state = w.state(100);
    expect(byId(state, "t1")).toMatchObject({ status: "completed" });
    expect(byId(state, "t1")!.history).toEqual([
      { type: "manual_complete", amountSeconds: 30, at: new Date(s(30)).toISOString() },
    ]);
    expect(state.score).toBe(2);
  });

  it("keeps the later of two edits of one field, says what lost, and keeps edits of other fields", () => {
    const w = world();
    w.change(A, 0, add("t1", "Draft", 600));
    const was = { title: "Draft", seconds: 600 };
    w.change(A, 10, { type: "updateTask", taskId: "t1", title: "Draft v2", seconds: 600, was });
    w.change(B, 20, { type: "updateTask", taskId: "t1", title: "Draft (B)", seconds: 900, was });
    const replayed = replay(emptyState(), mergeRecords([w.records]), s(30));
    expect(byId(replayed.state, "t1")).toMatchObject({ title: "Draft (B)", timeAssignedSeconds: 900 });
    expect(replayed.steps.flatMap((step) => step.lost)).toEqual([
      { taskId: "t1", field: "title", value: "Draft v2" },
    ]);

    const fields = world();
    fields.change(A, 0, add("t1", "Draft", 600));
    fields.change(A, 10, { type: "updateTask", taskId: "t1", title: "Draft v2", seconds: 600, was });
    fields.change(B, 20, { type: "updateTask", taskId: "t1", title: "Draft", seconds: 900, was });
    expect(byId(fields.state(30), "t1")).toMatchObject({ title: "Draft v2", timeAssignedSeconds: 900 });
  });

  it.each([
    ["an edit older than the delete", 5, undefined],
    ["an edit newer than the delete brings the task back", 20, "Kept"],
  ])("deletes on one device and edits on the other: %s", (_, editAt, title) => {
    const w = world();
    w.change(A, 0, add("t0", "First"));
    w.change(A, 1, add("t1", "Draft"));
    w.change(A, 2, add("t2", "Last"));
    w.change(A, 10, { type: "deleteTasks", taskIds: ["t1"] });
    w.change(B, editAt, {
      type: "updateTask",
      taskId: "t1",
      title: "Kept",
      seconds: 600,
      was: { title: "Draft", seconds: 600 },
    });
    const state = w.state(30);
    expect(byId(state, "t1")?.title).toBe(title);
    if (title) expect(state.tasks.map((task) => task.id)).toEqual(["t0", "t1", "t2"]);
  });

  it("an undone delete brings the tasks back where they stood, with an edit made elsewhere before it", () => {
    const w = world();
    w.change(A, 0, add("t0", "First"));
    w.change(A, 1, add("t1", "Draft"));
    w.change(A, 2, add("t2", "Last"));
    w.change(B, 5, {
      type: "updateTask",
      taskId: "t2",
      title: "Last, edited",
      seconds: 900,
      was: { title: "Last", seconds: 600 },
    });
    w.change(A, 10, { type: "deleteTasks", taskIds: ["t0", "t2"] });
    w.change(A, 12, { type: "restoreTasks", taskIds: ["t0", "t2"] });
    w.change(A, 13, { type: "restoreTasks", taskIds: ["t0", "t2"] }); // again: nothing more
    const state = w.state(30);
    expect(state.tasks.map((task) => task.id)).toEqual(["t0", "t1", "t2"]);
    expect(byId(state, "t2")).toMatchObject({ title: "Last, edited", timeAssignedSeconds: 900 });
  });

  it("places what the later reorder names, and a task it didn't know after the task it followed", () => {
    const w = world();
    w.change(A, 0, {
      type: "addTasks",
      tasks: ["a", "b", "c"].map((id) => ({ id, title: id, seconds: 60 })),
    });
    w.change(A, 10, { type: "reorderTasks", orderedTaskIds: ["b", "a", "c"] });
    w.change(B, 11, add("d", "d"));
    w.change(B, 12, { type: "reorderTasks", orderedTaskIds: ["c", "a", "b"] }); // B hadn't seen A's
    w.change(A, 20, { type: "reorderTasks", orderedTaskIds: ["c", "b", "a"] }); // A never saw d
    expect(w.state(30).tasks.map((task) => task.id)).toEqual(["c", "d", "b", "a"]);
  });

  it("gives back only the seconds no other device counted", () => {
    const w = world();
    w.change(A, 0, add("t1", "Read", 600));
    w.counted(A, "t1", 0, 100); // A counted 100 s while its user was away…
    w.counted(B, "t1", 60, 100); // …40 of them while the user worked on B
    w.change(A, 100, {
      type: "giveTimeBack",
      counts: [{ taskId: "t1", seconds: 100 }],
      fromMs: s(0),
      untilMs: s(100),
    });
    expect(byId(w.state(100), "t1")!.remainingSeconds).toBe(560);
  });

  it("takes back a strike that happened only in the time given back", () => {
    const w = world();
    w.change(A, 0, add("t1", "Read", 60));
    w.counted(A, "t1", 0, 90);
    w.change(A, 90, {
      type: "giveTimeBack",
      counts: [{ taskId: "t1", seconds: 90 }],
      fromMs: s(0),
      untilMs: s(90),
    });
    const state = w.state(95);
    expect(byId(state, "t1")).toMatchObject({ status: "in_progress", remainingSeconds: 60 });
    expect(state.score).toBe(0);
  });

  it("orders the changes of a machine whose clock is five minutes behind as it made them", () => {
    const w = world();
    w.change(A, 0, add("t1", "Read", 600));
    // B saw A's add, then its clock (300 s behind) stamps its own changes.
    const writerB = new DeviceWriter(B);
    writerB.saw(w.records[0]!);
    w.records.push(writerB.change({ type: "addTime", taskId: "t1", seconds: 300 }, s(10 - 300)));
    w.records.push(writerB.change({ type: "manualComplete", taskId: "t1" }, s(11 - 300)));
    const state = w.state(20);
    expect(byId(state, "t1")).toMatchObject({ status: "completed", timeAssignedSeconds: 900 });
    expect(state.score).toBe(1); // +2 for the completion, -1 for the time added to a task with time
  });

  it.each([
    ["separate queues: both, and the points of both", ["x1"], 7, ["t1", "x1"], 9],
    ["one copied state file: its tasks once, and the larger score", ["t1", "x1"], 7, ["t1", "x1"], 7],
  ])("joins a device that had %s", (_, joinedIds, joinedScore, ids, score) => {
    const w = world();
    const task = (id: string): Task => ({
      id,
      title: id,
      createdAt: new Date(T0).toISOString(),
      updatedAt: new Date(T0).toISOString(),
      status: "pending",
      history: [],
    });
    const stats = { totalCompleted: 1, todayCompleted: 1, lastCompletionDate: "2026-12-18" };
    w.change(A, 0, { type: "join", joined: { tasks: [task("t1")], score: 2, stats } });
    w.change(B, 5, { type: "join", joined: { tasks: joinedIds.map(task), score: joinedScore, stats } });
    const state = w.state(10);
    expect(state.tasks.map((t) => t.id)).toEqual(ids);
    expect(state.score).toBe(score);
  });

  it("says which records it left out, and replays the rest", () => {
    const w = world();
    w.change(A, 0, add("t1", "Read"));
    w.records.push({ ...w.records[0]!, seq: 2, body: { type: "manualComplete" } });
    w.records.push({
      ...w.records[0]!,
      seq: 3,
      kind: "counted",
      body: { taskId: "t1", fromMs: 5, untilMs: 1 },
    });
    const replayed = replay(emptyState(), mergeRecords([w.records]), s(10));
    expect(replayed.refused).toEqual([
      `device ${A}, seq 2: taskId: missing`,
      `device ${A}, seq 3: fromMs: not a clock reading`,
    ]);
    expect(replayed.state.tasks).toHaveLength(1);
  });
});

describe("going on from a snapshot once a device's first records are gone", () => {
  // A's first records, then what both did after; the newest checkpoint rests on A's.
  function compacted() {
    const w = world();
    w.change(A, 0, add("t1", "Write the report"));
    w.change(A, 5, add("t2", "Call the bank", 60));
    w.counted(A, "t2", 5, 35);
    w.change(B, 40, { type: "manualComplete", taskId: "t1" });
    const early = replay(emptyState(), mergeRecords([w.records]), s(45), { checkpointEvery: 1 });
    const snapshot = early.checkpoints.at(-1)!;
    expect(snapshot.frontier.get(A)).toBe(3);
    const first = w.records.length;
    w.change(A, 50, add("t3", "Read"));
    w.counted(B, "t2", 50, 90); // the union reaches its minute at 80 s
    const gone = (record: DeviceRecord) => record.device === A && record.seq <= 3;
    return { w, snapshot, early, first, rest: w.records.filter((record) => !gone(record)) };
  }

  it("gives what the whole records give, from a snapshot that rests on the ones gone", () => {
    const { w, snapshot, rest } = compacted();
    const whole = replay(emptyState(), mergeRecords([w.records]), s(80));
    const onward = replay(emptyState(), mergeRecords([rest]), s(80), { from: [snapshot] });
    expect(onward.missing).toEqual([]);
    expect(onward.state).toEqual(whole.state);
    expect(byId(onward.state, "t2")).toMatchObject({ status: "struck" });
  });

  it("never goes on from a checkpoint that doesn't rest on them, and merges nothing without one", () => {
    const { snapshot, early, rest } = compacted();
    const older = early.checkpoints.find((checkpoint) => (checkpoint.frontier.get(A) ?? 0) < 3)!;
    // The older checkpoint holds for these records, but would lose A's first ones.
    const onward = replay(emptyState(), mergeRecords([rest]), s(80), { from: [older, snapshot] });
    expect(onward.state.tasks.map((task) => task.id)).toEqual(["t1", "t2", "t3"]);
    const none = replay(emptyState(), mergeRecords([rest]), s(80), { from: [older] });
    expect(none).toMatchObject({ missing: [A], steps: [] });
    expect(none.state).toEqual(emptyState());
  });

  it("puts a record that came after they were gone, and belongs before, after the snapshot", () => {
    const { w, snapshot, first, rest } = compacted();
    // B, offline with its clock behind, added a task it stamped before the snapshot.
    const late = { ...w.records[first - 1]!, device: B, seq: 9, body: add("t9", "Late") as never };
    late.stamp = { ...late.stamp, wallMs: s(20), device: B };
    const onward = replay(emptyState(), mergeRecords([[...rest, late]]), s(80), { from: [snapshot] });
    expect(onward.missing).toEqual([]);
    expect(onward.state.tasks.map((task) => task.id)).toEqual(["t1", "t2", "t9", "t3"]);
  });
});

describe("what the other machines did, for History", () => {
  it("tells each of their events once, with the machine and its time, and every edit that lost", () => {
    const w = world();
    w.change(A, 0, add("t1", "Draft", 600));
    const was = { title: "Draft", seconds: 600 };
    w.change(A, 10, { type: "updateTask", taskId: "t1", title: "Draft v2", seconds: 600, was });
    w.change(B, 20, { type: "updateTask", taskId: "t1", title: "Draft (B)", seconds: 600, was });
    w.change(B, 30, { type: "manualComplete", taskId: "t1" });
    const replayed = replay(emptyState(), mergeRecords([w.records]), s(40));
    const told = new Set<string>();
    const names = (device: string) => (device === A ? "laptop" : "desk");
    const entries = historyOfSteps(replayed.steps, A, told, names, replayed.state);
    expect(entries.map(({ kind, title, device, at }) => ({ kind, title, device, at }))).toEqual([
      { kind: "edit_lost", title: "Draft v2", device: "desk", at: new Date(s(20)).toISOString() },
      { kind: "completed", title: "Draft (B)", device: "desk", at: new Date(s(30)).toISOString() },
    ]);
    expect(historyOfSteps(replayed.steps, A, told, names, replayed.state)).toEqual([]);
  });
});
