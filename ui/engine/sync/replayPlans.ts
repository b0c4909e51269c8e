// How each change record is replayed: the reducer's action for it, with
// the rules for changes that meet (see replay.ts).
import type { AppState, Task, TaskAction } from "../types";
import { type SyncChange, budgetOf } from "./changes";

/** A field a change overwrote that another device had set meanwhile: the value that lost. */
export interface LostEdit {
  taskId: string;
  field: "title" | "seconds";
  value: string | number | null;
}

/** What the replay remembers besides the state. */
export interface Memory {
  /** Every task id the records have added: a second add of one is nothing. */
  known: Set<string>;
  /** Deleted tasks as they were, and where: a later edit brings one back. */
  deleted: Map<string, { task: Task; index: number }>;
}

export function copyOfMemory(memory: Memory): Memory {
  return { known: new Set(memory.known), deleted: new Map(memory.deleted) };
}

/**
 * What replaying a change does: the reducer's `action` (none when there is
 * nothing to do), on `onto` when a deleted task must first come back.
 */
export interface Plan {
  onto?: AppState;
  action: TaskAction | null;
  lost: LostEdit[];
}

export function planFor(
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
    case "restoreTasks": {
      // Each as the replay had it when it was deleted: edits made elsewhere
      // before the delete are kept.
      const tasks = change.taskIds.flatMap((taskId) => {
        const gone = memory.deleted.get(taskId);
        if (!gone) return [];
        memory.deleted.delete(taskId);
        return [gone];
      });
      return {
        ...none,
        action: tasks.length === 0 ? null : { type: "restoreTasks", payload: { tasks, now } },
      };
    }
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
  const there = new Set(current.tasks.map((task) => task.id));
  const named = change.orderedTaskIds.filter((id) => there.has(id));
  const isNamed = new Set(named);
  // Each task not named follows the task before it, named or not: chains.
  const follower = new Map<string | null, string>();
  let before: string | null = null;
  for (const task of current.tasks) {
    if (!isNamed.has(task.id) && !follower.has(before)) follower.set(before, task.id);
    before = task.id;
  }
  const order: string[] = [];
  const placed = new Set<string>();
  const place = (id: string | null) => {
    for (let next = follower.get(id); next !== undefined && !placed.has(next); next = follower.get(next)) {
      placed.add(next);
      order.push(next);
    }
  };
  place(null);
  for (const id of named) {
    if (placed.has(id)) continue;
    placed.add(id);
    order.push(id);
    place(id);
  }
  return order;
}
