// The time every device counted, as the replay applies it: a task's time
// is the union of the intervals counted for it anywhere (a second two
// machines both counted counts once), less what a device gave back, and it
// counts only while the task is open and not paused. A task runs out at
// the moment its union reaches what it had left.
import { isOpen } from "../state";
import { pageTimestamp } from "../time";
import type { AppState, Task, TaskAction } from "../types";
import type { CountedTime, SyncChange } from "./changes";
import type { DeviceRecord } from "./deviceLog";
import { type Interval, UnionCursor, without } from "./intervals";

/** How far the counting has gone: its moment, and per task the ms counted and the whole seconds applied. */
export interface CounterCarry {
  atMs: number;
  countedMs: ReadonlyMap<string, number>;
  appliedSeconds: ReadonlyMap<string, number>;
  /** Time counted before `atMs` on tasks not in the queue then, kept for when they are. */
  parked: ReadonlyMap<string, readonly Interval[]>;
}

export class TimeCounter {
  // Per task: its walk over the union; cursors not yet begun, by where they
  // begin; and those begun and not walked to the end. A year of records
  // holds thousands of tasks, but only a few are counted at any moment.
  private readonly waiting: { taskId: string; cursor: UnionCursor }[] = [];
  private next = 0;
  private readonly begun = new Map<string, UnionCursor>();
  // Per task: the ms counted so far, and the whole seconds of them applied.
  private readonly countedMs: Map<string, number>;
  private readonly appliedSeconds: Map<string, number>;
  private atMs: number;

  /** From the beginning, or going on from `carry` (the counted records then only those after it). */
  constructor(
    counted: readonly { device: string; time: CountedTime }[],
    changes: readonly { record: DeviceRecord; change: SyncChange }[],
    carry?: CounterCarry,
  ) {
    this.atMs = carry?.atMs ?? -Infinity;
    this.countedMs = new Map(carry?.countedMs);
    this.appliedSeconds = new Map(carry?.appliedSeconds);
    const byDevice = new Map<string, { taskId: string; counted: Interval[]; givenBack: Interval[] }>();
    const entry = (device: string, taskId: string) => {
      const key = `${device} ${taskId}`;
      let found = byDevice.get(key);
      if (!found) byDevice.set(key, (found = { taskId, counted: [], givenBack: [] }));
      return found;
    };
    for (const { device, time } of counted) entry(device, time.taskId).counted.push(time);
    for (const { record, change } of changes) {
      if (change.type !== "giveTimeBack") continue;
      for (const { taskId } of change.counts) entry(record.device, taskId).givenBack.push(change);
    }
    const byTask = new Map<string, Interval[]>();
    for (const [taskId, intervals] of carry?.parked ?? []) byTask.set(taskId, [...intervals]);
    for (const { taskId, counted: intervals, givenBack } of byDevice.values()) {
      let list = byTask.get(taskId);
      if (!list) byTask.set(taskId, (list = []));
      for (const interval of without(intervals, givenBack)) list.push(interval);
    }
    for (const [taskId, intervals] of byTask) {
      const cursor = new UnionCursor(intervals);
      // Only what was parked lies before the carry's moment.
      if (!carry?.parked.has(taskId)) cursor.advance(this.atMs);
      if (cursor.nextMs !== Infinity) this.waiting.push({ taskId, cursor });
    }
    this.waiting.sort((a, b) => a.cursor.nextMs - b.cursor.nextMs);
  }

  carry(): CounterCarry {
    const parked = new Map<string, Interval[]>();
    for (const [taskId, cursor] of this.begun) {
      const ahead = cursor.ahead(this.atMs);
      if (ahead.length > 0) parked.set(taskId, ahead);
    }
    return {
      atMs: this.atMs,
      countedMs: new Map(this.countedMs),
      appliedSeconds: new Map(this.appliedSeconds),
      parked,
    };
  }

  /**
   * The counting from the last moment asked for to `untilMs`, on `state` as
   * it stood all that time: whole seconds counted, and each run-out at its
   * moment, in the order they happened. A task not `present` in the queue
   * (not added yet, or deleted) keeps its time for when it is.
   */
  countTo(state: AppState, untilMs: number, present: (taskId: string) => boolean): TaskAction[] {
    if (untilMs <= this.atMs) return [];
    this.atMs = untilMs;
    while (this.next < this.waiting.length && this.waiting[this.next]!.cursor.nextMs < untilMs) {
      const { taskId, cursor } = this.waiting[this.next++]!;
      this.begun.set(taskId, cursor);
    }
    const due = new Set<string>();
    for (const [taskId, cursor] of this.begun) {
      if (cursor.nextMs === Infinity) this.begun.delete(taskId);
      else if (cursor.nextMs < untilMs && present(taskId)) due.add(taskId);
    }
    if (due.size === 0) return [];
    const counts: { atMs: number; action: TaskAction }[] = [];
    // From the end, as the reducer's count finds them: open tasks are there.
    for (let i = state.tasks.length - 1; i >= 0 && due.size > 0; i--) {
      const task = state.tasks[i]!;
      if (!due.delete(task.id)) continue;
      const count = this.count(task, this.begun.get(task.id)!, untilMs);
      if (count) counts.push(count);
    }
    return counts.sort((a, b) => a.atMs - b.atMs).map((count) => count.action);
  }

  private count(
    task: Task,
    cursor: UnionCursor,
    untilMs: number,
  ): { atMs: number; action: TaskAction } | null {
    const left = task.remainingSeconds;
    if (!isOpen(task) || task.isPaused || typeof left !== "number" || left <= 0) {
      cursor.advance(untilMs);
      return null;
    }
    const before = this.countedMs.get(task.id) ?? 0;
    const applied = this.appliedSeconds.get(task.id) ?? 0;
    const { ms, reachedAtMs } = cursor.advance(untilMs, (applied + left) * 1000 - before);
    const seconds = reachedAtMs !== null ? left : Math.floor((before + ms) / 1000) - applied;
    this.countedMs.set(task.id, before + ms);
    if (reachedAtMs !== null) cursor.advance(untilMs); // closed now: nothing more counts
    if (seconds <= 0) return null;
    this.appliedSeconds.set(task.id, applied + seconds);
    const atMs = reachedAtMs ?? untilMs;
    return {
      atMs,
      action: { type: "countTime", payload: { taskId: task.id, seconds, now: pageTimestamp(atMs) } },
    };
  }
}
