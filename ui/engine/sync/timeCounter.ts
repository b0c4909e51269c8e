// The time every device counted, as the replay applies it: a task's time
// is the union of the intervals counted for it anywhere (a second two
// machines both counted counts once), less what a device gave back, and it
// counts only while the task is open and not paused. A task runs out at
// the moment its union reaches what it had left.
import { isOpen } from "../state";
import { pageTimestamp } from "../time";
import type { AppState, TaskAction } from "../types";
import type { CountedTime, SyncChange } from "./changes";
import type { DeviceRecord } from "./deviceLog";
import { type Interval, UnionCursor, without } from "./intervals";

export class TimeCounter {
  private readonly cursors = new Map<string, UnionCursor>();
  // Per task: the ms counted so far, and the whole seconds of them applied.
  private readonly countedMs = new Map<string, number>();
  private readonly appliedSeconds = new Map<string, number>();
  private atMs = -Infinity;

  constructor(
    counted: readonly { device: string; time: CountedTime }[],
    changes: readonly { record: DeviceRecord; change: SyncChange }[],
  ) {
    const key = (device: string, taskId: string) => `${device} ${taskId}`;
    const byDevice = new Map<string, { taskId: string; counted: Interval[]; givenBack: Interval[] }>();
    const entry = (device: string, taskId: string) => {
      const k = key(device, taskId);
      let found = byDevice.get(k);
      if (!found) byDevice.set(k, (found = { taskId, counted: [], givenBack: [] }));
      return found;
    };
    for (const { device, time } of counted) entry(device, time.taskId).counted.push(time);
    for (const { record, change } of changes) {
      if (change.type !== "giveTimeBack") continue;
      for (const { taskId } of change.counts) entry(record.device, taskId).givenBack.push(change);
    }
    const byTask = new Map<string, Interval[]>();
    for (const { taskId, counted: intervals, givenBack } of byDevice.values()) {
      const kept = without(intervals, givenBack);
      byTask.set(taskId, [...(byTask.get(taskId) ?? []), ...kept]);
    }
    for (const [taskId, intervals] of byTask) this.cursors.set(taskId, new UnionCursor(intervals));
  }

  /**
   * The counting from the last moment asked for to `untilMs`, on `state` as
   * it stood all that time: whole seconds counted, and each run-out at its
   * moment, in the order they happened.
   */
  countTo(state: AppState, untilMs: number): TaskAction[] {
    if (untilMs <= this.atMs) return [];
    this.atMs = untilMs;
    const counts: { atMs: number; action: TaskAction }[] = [];
    const seen = new Set<string>();
    for (const task of state.tasks) {
      const cursor = this.cursors.get(task.id);
      if (!cursor || seen.has(task.id)) continue;
      seen.add(task.id);
      const left = task.remainingSeconds;
      if (!isOpen(task) || task.isPaused || typeof left !== "number" || left <= 0) {
        cursor.advance(untilMs);
        continue;
      }
      const before = this.countedMs.get(task.id) ?? 0;
      const applied = this.appliedSeconds.get(task.id) ?? 0;
      const { ms, reachedAtMs } = cursor.advance(untilMs, (applied + left) * 1000 - before);
      const seconds = reachedAtMs !== null ? left : Math.floor((before + ms) / 1000) - applied;
      this.countedMs.set(task.id, before + ms);
      if (reachedAtMs !== null) cursor.advance(untilMs); // closed now: nothing more counts
      if (seconds <= 0) continue;
      this.appliedSeconds.set(task.id, applied + seconds);
      const atMs = reachedAtMs ?? untilMs;
      counts.push({
        atMs,
        action: { type: "countTime", payload: { taskId: task.id, seconds, now: pageTimestamp(atMs) } },
      });
    }
    return counts.sort((a, b) => a.atMs - b.atMs).map((count) => count.action);
  }
}
