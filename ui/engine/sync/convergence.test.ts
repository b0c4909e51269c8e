// Three simulated devices, each doing what a user might and counting its
// active task, their logs delivered to each other cut short, late, twice and
// out of order. At the end every device shows the same state, and every
// acknowledged change is in it unless a later one superseded it by the
// written rules.
import { describe, expect, it } from "vitest";
import { applyAction } from "../reducer";
import { seededRandom } from "../seededRandom";
import { findActiveTaskIndex, isOpen } from "../state";
import { pageTimestamp } from "../time";
import type { AppState, TaskAction } from "../types";
import { changeFor } from "./changeFor";
import { readChange, type SyncChange } from "./changes";
import { type DeviceRecord, mergeRecords, readDeviceLog } from "./deviceLog";
import { DeviceWriter, recordLine } from "./deviceWriter";
import type { Checkpoint } from "./checkpoint";
import { emptyState, replay } from "./replay";
import { readSnapshot, snapshotText } from "./snapshot";

const T0 = Date.UTC(2026, 11, 18, 9, 0, 0);

class SimulatedDevice {
  readonly writer: DeviceWriter;
  readonly own: DeviceRecord[] = [];
  private readonly received: DeviceRecord[][] = [];
  state = emptyState();
  private run: { taskId: string; fromMs: number } | null = null;
  private lastRun: { taskId: string; fromMs: number; untilMs: number } | null = null;
  private checkpoints: Checkpoint[] = [];

  constructor(
    id: string,
    private readonly clockOffsetMs: number,
    private readonly random: () => number,
  ) {
    this.writer = new DeviceWriter(id);
  }

  get log(): string {
    return this.own.map(recordLine).join("");
  }

  /** A whole delivery of another device's log, or a copy of it cut anywhere. */
  receive(text: string): void {
    const records = readDeviceLog(text).records;
    for (const record of records) this.writer.saw(record);
    this.received.push(records);
    this.settle(this.lastMs);
  }

  private lastMs = T0;

  act(atMs: number, nextId: () => string): void {
    this.settle(atMs);
    const action = this.pick(atMs, nextId);
    if (!action) return;
    const wall = atMs + this.clockOffsetMs;
    const applied = applyAction(this.state, action);
    const change = changeFor(action, this.state, applied.outcome);
    if (change) this.own.push(this.writer.change(change, wall));
    this.settle(atMs);
  }

  /** Counting stopped at `atMs` and started again on the task now active. */
  private settle(atMs: number): void {
    this.lastMs = atMs;
    const wall = atMs + this.clockOffsetMs;
    if (this.run && wall > this.run.fromMs) {
      const time = { taskId: this.run.taskId, fromMs: this.run.fromMs, untilMs: wall };
      this.own.push(this.writer.counted(time, wall));
      this.lastRun = time;
    }
    // Going on from the last replay's checkpoints gives what a replay from the first record gives.
    const records = mergeRecords([this.own, ...this.received]);
    const onward = replay(emptyState(), records, wall, { from: this.checkpoints, checkpointEvery: 3 });
    const queue = ({ tasks, score, stats }: AppState) => ({ tasks, score, stats });
    expect(queue(onward.state)).toEqual(queue(replay(emptyState(), records, wall).state));
    // Kept as the folder would carry them: written as snapshots, read back.
    this.checkpoints = onward.checkpoints.map((checkpoint) => {
      const read = readSnapshot(snapshotText(checkpoint), emptyState());
      if (typeof read === "string") throw new Error(read);
      return read;
    });
    this.state = onward.state;
    const active = this.state.tasks[findActiveTaskIndex(this.state.tasks)];
    const counts = active && !active.isPaused && (active.remainingSeconds ?? 0) > 0;
    this.run = counts ? { taskId: active.id, fromMs: wall } : null;
  }

  private pick(atMs: number, nextId: () => string): TaskAction | null {
    const now = pageTimestamp(atMs + this.clockOffsetMs);
    const tasks = this.state.tasks;
    const any = tasks[Math.floor(this.random() * tasks.length)];
    const roll = this.random();
    if (roll < 0.3 || !any) {
      const seconds = this.random() < 0.2 ? undefined : 5 + Math.floor(this.random() * 120);
      return {
        type: "addTask",
        payload: { id: nextId(), title: `T${Math.floor(this.random() * 1e6)}`, seconds, now },
      };
    }
    if (roll < 0.42) return { type: "manualComplete", now };
    if (roll < 0.52) return { type: "addTime", payload: { taskId: any.id, seconds: 30, now } };
    if (roll < 0.64) {
      const title = this.random() < 0.5 ? `E${Math.floor(this.random() * 1e6)}` : any.title;
      const seconds = this.random() < 0.5 ? 10 + Math.floor(this.random() * 200) : any.timeAssignedSeconds;
      return { type: "updateTask", payload: { taskId: any.id, title, seconds, now } };
    }
    if (roll < 0.72) return { type: "deleteTasks", payload: { taskIds: [any.id], now } };
    if (roll < 0.8) {
      const ids = tasks.map((task) => task.id).sort(() => this.random() - 0.5);
      return { type: "reorderTasks", payload: { orderedTaskIds: ids, now } };
    }
    if (roll < 0.9) {
      const type = any.isPaused ? "resumeTask" : "pauseTask";
      return { type, payload: { taskId: any.id, now } };
    }
    const last = this.lastRun;
    if (!last) return null;
    const seconds = Math.floor((last.untilMs - last.fromMs) / 1000);
    if (seconds < 1) return null;
    return {
      type: "giveTimeBack",
      payload: {
        counts: [{ taskId: last.taskId, seconds }],
        statsWhenLeft: this.state.stats,
        now,
        away: { fromMs: last.fromMs, untilMs: last.untilMs },
      },
    };
  }
}

/** What the merged records say must be true of the final state. */
function expectEveryAcknowledgedChange(records: readonly DeviceRecord[], state: AppState): void {
  const changes = records.filter((r) => r.kind === "change").map((r) => readChange(r.body) as SyncChange);
  const added = new Set<string>();
  const lastDelete = new Map<string, number>();
  const lastRevive = new Map<string, number>();
  const lastReopen = new Map<string, number>();
  const lastComplete = new Map<string, number>();
  const title = new Map<string, string>();
  changes.forEach((change, at) => {
    switch (change.type) {
      case "addTasks":
        for (const task of change.tasks) {
          if (!added.has(task.id)) title.set(task.id, task.title);
          added.add(task.id);
        }
        break;
      case "deleteTasks":
        for (const id of change.taskIds) lastDelete.set(id, at);
        break;
      case "updateTask":
        if (change.title !== change.was.title) title.set(change.taskId, change.title);
        lastRevive.set(change.taskId, at);
        if (change.seconds !== change.was.seconds) lastReopen.set(change.taskId, at);
        break;
      case "addTime":
        lastRevive.set(change.taskId, at);
        lastReopen.set(change.taskId, at);
        break;
      case "manualComplete":
        lastComplete.set(change.taskId, at);
        break;
    }
  });
  for (const id of added) {
    const task = state.tasks.find((candidate) => candidate.id === id);
    const deleted = (lastDelete.get(id) ?? -1) > (lastRevive.get(id) ?? -1);
    expect(task === undefined, `task ${id} there unless deleted last`).toBe(deleted);
    if (!task) continue;
    expect(task.title).toBe(title.get(id));
    if ((lastComplete.get(id) ?? -1) > (lastReopen.get(id) ?? -1)) expect(isOpen(task)).toBe(false);
  }
}

describe("three devices, whatever the sync engine delivers", () => {
  it("show one state with every acknowledged change in it (60 seeded rounds)", () => {
    for (let round = 0; round < 60; round++) {
      const random = seededRandom(1000 + round);
      let ids = 0;
      const nextId = () => `task-${round}-${++ids}`;
      const devices = [
        new SimulatedDevice("a".repeat(16), 0, random),
        new SimulatedDevice("b".repeat(16), -5 * 60_000, random), // its clock five minutes behind
        new SimulatedDevice("c".repeat(20), 1_500, random),
      ];
      let atMs = T0;
      for (let step = 0; step < 40; step++) {
        atMs += 1_000 + Math.floor(random() * 20_000);
        const device = devices[Math.floor(random() * devices.length)]!;
        if (random() < 0.6) {
          device.act(atMs, nextId);
        } else {
          // Another device's log as the engine has it now: whole, cut short, or an old copy again.
          const from = devices[Math.floor(random() * devices.length)]!;
          if (from === device) continue;
          const log = from.log;
          device.receive(random() < 0.5 ? log : log.slice(0, Math.floor(random() * log.length)));
        }
      }
      const endMs = atMs + 10_000;
      const logs = devices.map((device) => device.log);
      const finals = devices.map(() => {
        const shuffled = [...logs, logs[0]!.slice(0, logs[0]!.length / 2)].sort(() => random() - 0.5);
        const records = mergeRecords(shuffled.map((text) => readDeviceLog(text).records));
        return { records, state: replay(emptyState(), records, endMs).state };
      });
      const { score, tasks, stats } = finals[0]!.state;
      for (const other of finals.slice(1)) expect(other.state).toMatchObject({ score, tasks, stats });
      expectEveryAcknowledgedChange(finals[0]!.records, finals[0]!.state);
    }
  });
});
