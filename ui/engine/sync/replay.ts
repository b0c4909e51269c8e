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
import { NOTHING_HAPPENED, type ChangeOutcome } from "../outcome";
import { pageTimestamp } from "../time";
import type { AppState, Task, TaskAction } from "../types";
import { type CountedTime, type SyncChange, budgetOf, readChange, readCounted } from "./changes";
import type { DeviceRecord } from "./deviceLog";
import type { Hlc } from "./hlc";
import { joinState } from "./join";
import { TimeCounter } from "./timeCounter";

/** A field a change overwrote that another device had set meanwhile: the value that lost. */
export interface LostEdit {
  taskId: string;
  field: "title" | "seconds";
  value: string | number | null;
}

/** One record's effect on the state, or a run-out the clock made (no device, no stamp). */
export interface ReplayStep {
  device: string | null;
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
}

interface Memory {
  /** Every task id the records have added: a second add of one is nothing. */
  known: Set<string>;
  /** Deleted tasks as they were, and where: a later edit brings one back. */
  deleted: Map<string, { task: Task; index: number }>;
}

/**
 * `base` with `records` (merged, in order) replayed onto it, and time
 * counted up to `untilMs` (the present).
 */
export function replay(base: AppState, records: readonly DeviceRecord[], untilMs: number): Replayed {
  const refused: string[] = [];
  const changes: { record: DeviceRecord; change: SyncChange }[] = [];
  const counted: { device: string; time: CountedTime }[] = [];
  for (const record of records) {
    const read = record.kind === "change" ? readChange(record.body) : readCounted(record.body);
    if (typeof read === "string") {
      refused.push(`device ${record.device}, seq ${record.seq}: ${read}`);
    } else if (record.kind === "change") {
      changes.push({ record, change: read as SyncChange });
    } else {
      counted.push({ device: record.device, time: read as CountedTime });
    }
  }
  const counter = new TimeCounter(counted, changes);
  const memory: Memory = { known: new Set(base.tasks.map((task) => task.id)), deleted: new Map() };
  const steps: ReplayStep[] = [];
  let state = base;
  const step = (device: string | null, stamp: Hlc | null, change: SyncChange | null, action: TaskAction) => {
    const applied = applyAction(state, action);
    state = applied.state;
    return { device, stamp, change, outcome: applied.outcome, lost: [] as LostEdit[] };
  };
  const countTo = (atMs: number) => {
    for (const action of counter.countTo(state, atMs)) {
      const done = step(null, null, null, action);
      if (done.outcome.struck.length > 0) steps.push(done);
    }
  };
  for (const { record, change } of changes) {
    countTo(record.stamp.wallMs);
    const now = pageTimestamp(record.stamp.wallMs);
    if (change.type === "join") {
      state = joinState(state, change.joined, memory.known, now);
      steps.push({
        device: record.device,
        stamp: record.stamp,
        change,
        outcome: NOTHING_HAPPENED,
        lost: [],
      });
      continue;
    }
    const plan = planFor(state, change, now, memory);
    if (plan.action === null) continue;
    const before = plan.onto ?? state;
    state = before;
    const done = step(record.device, record.stamp, change, plan.action);
    done.lost = plan.lost;
    for (const task of done.outcome.deleted) {
      memory.deleted.set(task.id, { task, index: before.tasks.indexOf(task) });
    }
    steps.push(done);
  }
  countTo(untilMs);
  return { state, steps, refused };
}

/**
 * What replaying a change does: the reducer's `action` (none when there is
 * nothing to do), on `onto` when a deleted task must first come back.
 */
interface Plan {
  onto?: AppState;
  action: TaskAction | null;
  lost: LostEdit[];
}

function planFor(
  current: AppState,
  change: Exclude<SyncChange, { type: "join" }>,
  now: string,
  memory: Memory,
): Plan {
  const none = { lost: [] as LostEdit[] };
  switch (change.type) {
    case "addTasks": {
      const tasks = change.tasks
        .filter((task) => !memory.known.has(task.id))
        .map(({ id, title, seconds }) => ({ id, title, seconds: seconds ?? undefined }));
      for (const task of tasks) memory.known.add(task.id);
      return { ...none, action: tasks.length === 0 ? null : { type: "addTasks", payload: { tasks, now } } };
    }
    case "updateTask":
      return editPlan(revived(current, change.taskId, memory), change, now);
    case "addTime": {
      const { taskId, seconds } = change;
      const onto = revived(current, taskId, memory);
      return { ...none, onto, action: { type: "addTime", payload: { taskId, seconds, now } } };
    }
    case "deleteTasks":
      return { ...none, action: { type: "deleteTasks", payload: { taskIds: change.taskIds, now } } };
    case "reorderTasks":
      return {
        ...none,
        action: { type: "reorderTasks", payload: { orderedTaskIds: fullOrder(current, change), now } },
      };
    case "manualComplete":
      return { ...none, action: { type: "manualComplete", now, taskId: change.taskId } };
    case "pauseTask":
    case "resumeTask":
      return { ...none, action: { type: change.type, payload: { taskId: change.taskId, now } } };
    case "giveTimeBack":
      // The time counter has already taken that device's counting back.
      return { ...none, action: null };
  }
}

// Only the fields the editor changed are set; a field it changed that
// isn't what the editor saw was set elsewhere meanwhile, and its value lost.
function editPlan(onto: AppState, change: Extract<SyncChange, { type: "updateTask" }>, now: string): Plan {
  const task = onto.tasks.find((candidate) => candidate.id === change.taskId);
  if (!task) return { action: null, lost: [] };
  const lost: LostEdit[] = [];
  const budget = budgetOf(task.timeAssignedSeconds);
  let title = task.title;
  let seconds = budget;
  if (change.title !== change.was.title) {
    if (task.title !== change.was.title) lost.push({ taskId: task.id, field: "title", value: task.title });
    title = change.title;
  }
  if (change.seconds !== change.was.seconds) {
    if (budget !== change.was.seconds) lost.push({ taskId: task.id, field: "seconds", value: budget });
    seconds = change.seconds;
  }
  return {
    onto,
    action: { type: "updateTask", payload: { taskId: task.id, title, seconds: seconds ?? undefined, now } },
    lost,
  };
}

/** `current` with the deleted task `taskId` back where it was, for a later change of it. */
function revived(current: AppState, taskId: string, memory: Memory): AppState {
  const gone = memory.deleted.get(taskId);
  if (!gone || current.tasks.some((task) => task.id === taskId)) return current;
  memory.deleted.delete(taskId);
  const tasks = current.tasks.slice();
  tasks.splice(Math.min(gone.index, tasks.length), 0, gone.task);
  return { ...current, tasks };
}

/** The whole queue's order a reorder leads to, with the tasks it didn't name after those they followed. */
function fullOrder(current: AppState, change: Extract<SyncChange, { type: "reorderTasks" }>): string[] {
  const named = new Set(change.orderedTaskIds);
  const order = change.orderedTaskIds.filter((id) => current.tasks.some((task) => task.id === id));
  let after: string | null = null;
  for (const task of current.tasks) {
    if (named.has(task.id)) {
      after = task.id;
      continue;
    }
    const at = after === null ? 0 : order.indexOf(after) + 1;
    order.splice(at, 0, task.id);
    after = task.id;
  }
  return order;
}
