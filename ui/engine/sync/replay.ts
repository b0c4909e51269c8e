// Every device's records made into one state: the changes replayed in the
// one order all devices agree on, through the same reducer a change made
// here goes through, and time taken from the intervals the devices counted
// rather than from anyone's ticks. The same records give the same queue,
// score and counters on every device, whatever order they arrived in.
//
// The rules for changes that meet (docs/SYNC.md says them for users):
// - a change applies to the fields it changed: two edits of one field, the
//   later stamp wins, and the value it overwrote without having seen it is
//   told as lost;
// - a completion stands: a task that is closed counts no more seconds, so a
//   machine that went on counting it adds nothing;
// - an edit or added time stamped after a delete brings the task back;
// - a reorder places the tasks it names; tasks it didn't know (added
//   elsewhere meanwhile) stay after the task they followed;
// - time given back takes back only that device's own counting, so seconds
//   another machine counted meanwhile stay counted.
import { applyAction } from "../reducer";
import { createInitialState } from "../state";
import { NOTHING_HAPPENED, type ChangeOutcome } from "../outcome";
import { pageTimestamp } from "../time";
import type { AppState, TaskAction } from "../types";
import { type CountedTime, type SyncChange, readChange, readCounted } from "./changes";
import type { DeviceRecord } from "./deviceLog";
import { type Hlc, compareStamps } from "./hlc";
import { joinState } from "./join";
import { type Checkpoint, CoverageTracker, holdsFor, missingFirstRecords, standsFor } from "./checkpoint";
import { type LostEdit, type Memory, copyOfMemory, planFor } from "./replayPlans";
import { TimeCounter } from "./timeCounter";

export type { LostEdit } from "./replayPlans";

/** One record's effect on the state, or a run-out the clock made (no device, no stamp). */
export interface ReplayStep {
  device: string | null;
  seq: number | null;
  stamp: Hlc | null;
  change: SyncChange | null;
  outcome: ChangeOutcome;
  lost: LostEdit[];
}

export interface Replayed {
  state: AppState;
  steps: ReplayStep[];
  /** "device …, seq 4: taskId: missing", one for each record left out. */
  refused: string[];
  /** Where the next replay of these records and later ones may go on from. */
  checkpoints: Checkpoint[];
  /**
   * The devices whose first records are neither here nor in a checkpoint:
   * nothing was replayed, and `state` is `base`.
   */
  missing: string[];
}

export interface ReplayOptions {
  /** An earlier replay's checkpoints: this one goes on from the newest that holds. */
  from?: readonly Checkpoint[];
  /** A checkpoint about every this many changes (none without it). */
  checkpointEvery?: number;
}

/** What every device's records are replayed onto: no tasks, no score, nothing completed. */
export function emptyState(): AppState {
  const state = createInitialState("1.0.0", pageTimestamp(0));
  return { ...state, stats: { ...state.stats, lastCompletionDate: "" } };
}

// The checkpoints kept: the newest holds unless a record came late.
const MOST_CHECKPOINTS = 4;

/**
 * `base` with `records` (merged, in order) replayed onto it, and time
 * counted up to `untilMs` (the present).
 */
export function replay(
  base: AppState,
  records: readonly DeviceRecord[],
  untilMs: number,
  options: ReplayOptions = {},
): Replayed {
  // A device's first records that aren't here (compacted away, or on their
  // way) can only be stood for by a checkpoint that rests on them. When none
  // of those holds, because a record came late that belongs before them, the
  // newest goes on with the late records after it: their order among the
  // records gone can't be known any more. Without any, nothing is merged.
  const missing = missingFirstRecords(records);
  const standing = [...(options.from ?? [])]
    .filter((checkpoint) => standsFor(checkpoint, missing))
    .sort((a, b) => compareStamps(b.stamp, a.stamp));
  const start =
    standing.find((checkpoint) => holdsFor(checkpoint, records)) ??
    (missing.size > 0 ? standing[0] : undefined) ??
    null;
  if (missing.size > 0 && start === null) {
    return { state: base, steps: [], refused: [], checkpoints: [], missing: [...missing.keys()].sort() };
  }
  const rest = start
    ? records.filter((record) => record.seq > (start.frontier.get(record.device) ?? 0))
    : records;
  const refused: string[] = [];
  const read: { record: DeviceRecord; change?: SyncChange }[] = [];
  const changes: { record: DeviceRecord; change: SyncChange }[] = [];
  const counted: { device: string; time: CountedTime }[] = [];
  for (const record of rest) {
    const body = record.kind === "change" ? readChange(record.body) : readCounted(record.body);
    if (typeof body === "string") {
      refused.push(`device ${record.device}, seq ${record.seq}: ${body}`);
      read.push({ record });
    } else if (record.kind === "change") {
      changes.push({ record, change: body as SyncChange });
      read.push({ record, change: body as SyncChange });
    } else {
      counted.push({ device: record.device, time: body as CountedTime });
      read.push({ record });
    }
  }
  const counter = new TimeCounter(counted, changes, start?.counter);
  const memory: Memory = start
    ? copyOfMemory(start.memory)
    : { known: new Set(base.tasks.map((task) => task.id)), deleted: new Map() };
  const tracker = new CoverageTracker(rest, start?.frontier);
  const checkpoints: Checkpoint[] = start ? [start] : [];
  const steps: ReplayStep[] = [];
  const present = (taskId: string) => memory.known.has(taskId) && !memory.deleted.has(taskId);
  let state = start ? start.state : base;
  let sinceCheckpoint = 0;
  const step = (
    device: string | null,
    seq: number | null,
    stamp: Hlc | null,
    change: SyncChange | null,
    action: TaskAction,
  ) => {
    const applied = applyAction(state, action);
    state = applied.state;
    return { device, seq, stamp, change, outcome: applied.outcome, lost: [] as LostEdit[] };
  };
  const countTo = (atMs: number) => {
    for (const action of counter.countTo(state, atMs, present)) {
      const done = step(null, null, null, null, action);
      if (done.outcome.struck.length > 0) steps.push(done);
    }
  };
  for (const { record, change } of read) {
    tracker.passed(record);
    if (!change) continue;
    countTo(record.stamp.wallMs);
    const now = pageTimestamp(record.stamp.wallMs);
    if (change.type === "join") {
      state = joinState(state, change.joined, memory.known, now);
      steps.push({
        device: record.device,
        seq: record.seq,
        stamp: record.stamp,
        change,
        outcome: NOTHING_HAPPENED,
        lost: [],
      });
    } else {
      const plan = planFor(state, change, now, memory);
      if (plan.action !== null) {
        const before = plan.onto ?? state;
        state = before;
        const done = step(record.device, record.seq, record.stamp, change, plan.action);
        done.lost = plan.lost;
        for (const task of done.outcome.deleted) {
          memory.deleted.set(task.id, { task, index: before.tasks.indexOf(task) });
        }
        steps.push(done);
      }
    }
    if (options.checkpointEvery !== undefined && ++sinceCheckpoint >= options.checkpointEvery) {
      const frontier = tracker.frontierAt(record.stamp);
      if (frontier) {
        checkpoints.push({
          stamp: record.stamp,
          frontier,
          state,
          memory: copyOfMemory(memory),
          counter: counter.carry(),
        });
        sinceCheckpoint = 0;
      }
    }
  }
  countTo(untilMs);
  return { state, steps, refused, checkpoints: checkpoints.slice(-MOST_CHECKPOINTS), missing: [] };
}
