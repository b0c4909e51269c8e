// A checkpoint written into the folder as `snapshot-<stamp>.json`, so that
// a merge on any machine, also the first after a start, can go on from it
// instead of from the first record. Read back as untrusted input: every
// field is checked, and a snapshot that isn't whole is left out, never
// guessed at. A snapshot is only ever used where it holds (checkpoint.ts),
// so a wrong one can cost time, not a change.
import { normalizeTasks } from "../state";
import type { AppState, Task } from "../types";
import type { Checkpoint } from "./checkpoint";
import { Refused, field, id, int32, object, objects, wallTime } from "./fields";
import { type Hlc, isDeviceId, parseStamp, stampText } from "./hlc";
import type { Interval } from "./intervals";
import { readStats, readTask } from "./taskRecord";

const FORMAT = 1;
const MOST_ENTRIES = 200_000;

/**
 * The file `writer` keeps `checkpoint` in: named by the moment it rests on
 * (so that a device's snapshots sort as they were taken) and by the device
 * whose directory it is in, which need not be the device of that moment.
 */
export function snapshotName(checkpoint: Checkpoint, writer: string): string {
  return `snapshot-${stampText({ ...checkpoint.stamp, device: writer })}.json`;
}

export function snapshotText(checkpoint: Checkpoint): string {
  const { stamp, frontier, state, memory, counter } = checkpoint;
  return JSON.stringify({
    format: FORMAT,
    stamp: stampText(stamp),
    frontier: Object.fromEntries(frontier),
    state: { tasks: state.tasks, score: state.score, stats: state.stats },
    known: [...memory.known],
    deleted: [...memory.deleted].map(([, { task, index }]) => ({ task, index })),
    counter: {
      atMs: counter.atMs,
      counted: [...counter.countedMs].map(([taskId, ms]) => [
        taskId,
        ms,
        counter.appliedSeconds.get(taskId) ?? 0,
      ]),
      parked: [...counter.parked].map(([taskId, intervals]) => [
        taskId,
        intervals.map((i) => [i.fromMs, i.untilMs]),
      ]),
    },
  });
}

function list(value: unknown, key: string): unknown[] {
  if (!Array.isArray(value) || value.length > MOST_ENTRIES) throw new Refused(`${key}: not a list`);
  return value;
}

function count(value: unknown, key: string): number {
  if (typeof value !== "number" || !Number.isSafeInteger(value) || value < 0)
    throw new Refused(`${key}: not a count`);
  return value;
}

function interval(value: unknown, key: string): Interval {
  const [fromMs, untilMs, ...rest] = list(value, key);
  const read = { fromMs: wallTime(fromMs, `${key}[0]`), untilMs: wallTime(untilMs, `${key}[1]`) };
  if (rest.length > 0 || read.untilMs <= read.fromMs) throw new Refused(`${key}: not an interval`);
  return read;
}

function read(text: string, base: AppState): Checkpoint {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    throw new Refused("not JSON");
  }
  const body = object(parsed, "snapshot");
  if (field(body, "format") !== FORMAT) throw new Refused("format: not one this version reads");
  const stamp: Hlc | null = parseStamp(field(body, "stamp"));
  if (!stamp) throw new Refused("stamp: not a stamp");
  const frontier = new Map<string, number>();
  for (const [device, seq] of Object.entries(object(field(body, "frontier"), "frontier"))) {
    if (!isDeviceId(device)) throw new Refused("frontier: not a device id");
    frontier.set(device, count(seq, `frontier.${device}`));
  }
  const state = object(field(body, "state"), "state");
  const tasks = objects(field(state, "tasks"), "state.tasks", true).map((task, i) =>
    readTask(task, `state.tasks[${i}]`),
  );
  const known = new Set(list(field(body, "known"), "known").map((item, i) => id(item, `known[${i}]`)));
  const deleted = new Map<string, { task: Task; index: number }>();
  for (const [i, entry] of objects(field(body, "deleted"), "deleted", true).entries()) {
    const task = readTask(object(field(entry, "task"), `deleted[${i}].task`), `deleted[${i}].task`);
    deleted.set(task.id, { task, index: count(field(entry, "index"), `deleted[${i}].index`) });
  }
  const counter = object(field(body, "counter"), "counter");
  const atMs = wallTime(field(counter, "atMs"), "counter.atMs");
  const countedMs = new Map<string, number>();
  const appliedSeconds = new Map<string, number>();
  for (const [i, entry] of list(field(counter, "counted"), "counter.counted").entries()) {
    const [taskId, ms, seconds, ...rest] = list(entry, `counter.counted[${i}]`);
    if (rest.length > 0) throw new Refused(`counter.counted[${i}]: too long`);
    const key = id(taskId, `counter.counted[${i}][0]`);
    countedMs.set(key, count(ms, `counter.counted[${i}][1]`));
    appliedSeconds.set(key, count(seconds, `counter.counted[${i}][2]`));
  }
  const parked = new Map<string, Interval[]>();
  for (const [i, entry] of list(field(counter, "parked"), "counter.parked").entries()) {
    const [taskId, intervals, ...rest] = list(entry, `counter.parked[${i}]`);
    if (rest.length > 0) throw new Refused(`counter.parked[${i}]: too long`);
    parked.set(
      id(taskId, `counter.parked[${i}][0]`),
      list(intervals, `counter.parked[${i}][1]`).map((item, j) =>
        interval(item, `counter.parked[${i}][1][${j}]`),
      ),
    );
  }
  return {
    stamp,
    frontier,
    state: {
      ...base,
      tasks: normalizeTasks(tasks),
      score: int32(field(state, "score"), "state.score"),
      stats: readStats(field(state, "stats"), "state.stats"),
    },
    memory: { known, deleted },
    counter: { atMs, countedMs, appliedSeconds, parked },
  };
}

/** The checkpoint a snapshot file holds, on `base` (the state replays start from), or why it was left out. */
export function readSnapshot(text: string, base: AppState): Checkpoint | string {
  try {
    return read(text, base);
  } catch (error) {
    if (error instanceof Refused) return error.message;
    throw error;
  }
}
