// The single transition function: every change to the state is one action
// applied here. Pure: the clock reading and a new task's id come with the
// action. Never changes its input. An action that can't apply (a tick or a
// completion with no open task, an empty reorder, an unknown type) returns
// the very same state; every other action returns a new one, even when its
// content is unchanged, so that a tick re-evaluates the views.
//
// The queue in the state is always normalized (hydration normalizes it), so
// after an action only the statuses need settling again: settleStatuses
// gives the content normalizeTasks would, keeping unchanged tasks shared.
import { clampSeconds, clampTaskSeconds, MAX_TASK_SECONDS } from "./limits";
import { titleText } from "./titleText";
import {
  findActiveTaskIndex,
  finishedBefore,
  isOpen,
  nextStats,
  normalizeTasks,
  settleStatuses,
} from "./state";
import { secondsLeft } from "./taskTime";
import { type AppliedAction, type GivenBack, NOTHING_HAPPENED } from "./outcome";
import type {
  AppState,
  AwayCount,
  NewTask,
  RemovedTask,
  Stats,
  Task,
  TaskAction,
  TaskHistoryEntry,
} from "./types";

function withoutCompletedAt(task: Task): Task {
  const { completedAt: _dropped, ...rest } = task;
  return rest;
}

function withoutTime(task: Task): Task {
  const { timeAssignedSeconds: _assigned, remainingSeconds: _remaining, ...rest } = task;
  return rest;
}

// Runs once a second and in bursts of hundreds after a sleep, so it touches
// only the tasks it changes: the active one and, when that is struck, the
// next open one. Every other status is already settled.
function tick(state: AppState, now: string): AppliedAction {
  const active = findActiveTaskIndex(state.tasks);
  if (active === -1) return only(state);
  return countDown(state, active, 1, now);
}

// Seconds counted on a task found by its id (time counted on another
// machine): the clock's count, on whichever open task it names.
function countTime(state: AppState, taskId: string, seconds: number, now: string): AppliedAction {
  // From the end: the open tasks are behind the finished ones, which a
  // replayed year of records piles up in their thousands.
  let index = state.tasks.length - 1;
  while (index >= 0 && !(state.tasks[index]!.id === taskId && isOpen(state.tasks[index]!))) index--;
  if (index === -1 || seconds <= 0) return only(state);
  const applied = countDown(state, index, seconds, now, false);
  // A strike may make another task the active one; counting alone changes no status.
  if (applied.outcome.struck.length === 0) return applied;
  return { ...applied, state: { ...applied.state, tasks: settleStatuses(applied.state.tasks) } };
}

/** `seconds` off the task at `index`; `active`: it is the active task, counting now. */
function countDown(
  state: AppState,
  index: number,
  seconds: number,
  now: string,
  active = true,
): AppliedAction {
  const task = state.tasks[index]!;
  if (typeof task.remainingSeconds !== "number" || task.remainingSeconds <= 0 || task.isPaused) {
    return { state: { ...state }, outcome: NOTHING_HAPPENED };
  }
  const tasks = state.tasks.slice();
  const left = task.remainingSeconds - seconds;
  const counted = { ...NOTHING_HAPPENED, counted: task.id };
  if (left > 0) {
    tasks[index] = {
      ...task,
      remainingSeconds: left,
      updatedAt: now,
      status: active ? "in_progress" : task.status,
    };
    return { state: { ...state, tasks }, outcome: counted };
  }
  const struck: Task = {
    ...task,
    remainingSeconds: 0,
    status: "struck",
    completedAt: now,
    updatedAt: now,
    history: [
      ...task.history,
      { type: "auto_complete", amountSeconds: task.timeAssignedSeconds ?? 0, at: now },
    ],
  };
  tasks[index] = struck;
  const next = tasks.findIndex((candidate, later) => later > index && isOpen(candidate));
  if (next !== -1) tasks[next] = settleStatuses([tasks[next]!])[0]!;
  return {
    state: {
      ...state,
      tasks,
      stats: finishedBefore(task) ? state.stats : nextStats(state, now),
      score: state.score + 1,
    },
    outcome: { ...counted, struck: [struck], scoreChange: 1 },
  };
}

function withoutLastStrike(history: readonly TaskHistoryEntry[]): TaskHistoryEntry[] {
  let strike = history.length - 1;
  while (strike >= 0 && history[strike]!.type !== "auto_complete") strike--;
  return strike === -1 ? [...history] : [...history.slice(0, strike), ...history.slice(strike + 1)];
}

// The counters as they would be without `strikes`, the clock's strikes
// while the user was away. When nothing else was completed since they
// left, they are exactly as they were then; otherwise the strikes come off
// the total, and off today's count those that fell on the latest day.
function statsWithout(stats: Stats, strikes: readonly AwayCount[], whenLeft: Stats): Stats {
  const totalCompleted = Math.max(0, stats.totalCompleted - strikes.length);
  if (totalCompleted === whenLeft.totalCompleted) return { ...whenLeft };
  const sameDay = strikes.filter((count) => count.struckOn === stats.lastCompletionDate).length;
  return { ...stats, totalCompleted, todayCompleted: Math.max(0, stats.todayCompleted - sameDay) };
}

// Undoes what the clock did while the user was away: each task gets back
// the seconds counted against it, and a task it struck is open again (its
// strike's history entry, point and count taken back). What happened since
// the user came back stays, and so does the order of the queue. Not Add
// Time: no point is charged.
function giveTimeBack(
  state: AppState,
  counts: readonly AwayCount[],
  statsWhenLeft: Stats,
  now: string,
): AppliedAction {
  const byId = new Map(counts.map((count) => [count.taskId, count]));
  const givenBack: GivenBack[] = [];
  const tasks = state.tasks.map((task) => {
    const count = byId.get(task.id);
    if (!count) return task;
    let changed: Task = { ...task, updatedAt: now };
    if (typeof task.timeAssignedSeconds === "number") {
      changed.remainingSeconds = clampSeconds(secondsLeft(task) + count.seconds);
    }
    if (count.struckOn !== undefined && task.status === "struck") {
      changed = {
        ...withoutCompletedAt(changed),
        status: "in_progress",
        history: withoutLastStrike(task.history),
      };
    }
    givenBack.push({ task: changed, seconds: count.seconds, strikeUndone: count.struckOn !== undefined });
    return changed;
  });
  const strikes = counts.filter((count) => count.struckOn !== undefined);
  const settled = settleStatuses(tasks);
  return {
    state: {
      ...state,
      tasks: settled,
      score: state.score - strikes.length,
      stats: strikes.length > 0 ? statsWithout(state.stats, strikes, statsWhenLeft) : state.stats,
      meta: { ...state.meta, lastSavedAt: now },
    },
    outcome: {
      ...NOTHING_HAPPENED,
      givenBack: givenBack.map((given) => ({
        ...given,
        task: settled.find((task) => task.id === given.task.id) ?? given.task,
      })),
      scoreChange: -strikes.length,
    },
  };
}

function newTask(id: string, title: string, seconds: number | undefined, now: string): Task {
  const task: Task = {
    id,
    title: titleText(title),
    createdAt: now,
    updatedAt: now,
    status: "pending",
    history: [],
  };
  if (typeof seconds === "number") {
    task.timeAssignedSeconds = clampTaskSeconds(seconds);
    task.remainingSeconds = task.timeAssignedSeconds;
  }
  return task;
}

// Appending changes no other status; a new task is active only when no
// other task is open. A whole import is one append: adding its tasks one
// by one would copy the queue once per task.
function addTasks(state: AppState, added: readonly NewTask[], now: string): AppState {
  const tasks = state.tasks.slice();
  let open = findActiveTaskIndex(state.tasks) !== -1;
  for (const { id, title, seconds } of added) {
    const task = newTask(id, title, seconds, now);
    tasks.push(open ? task : settleStatuses([task])[0]!);
    open = true;
  }
  return {
    ...state,
    tasks,
    meta: { ...state.meta, lastSavedAt: now },
  };
}

function manualComplete(state: AppState, now: string, taskId?: string): AppState {
  const active = completedIndex(state, taskId);
  if (active === -1) return state;
  const tasks = [...state.tasks];
  const task = tasks[active]!;
  tasks[active] = {
    ...task,
    status: "completed",
    remainingSeconds: 0,
    completedAt: now,
    updatedAt: now,
    history: [
      ...task.history,
      { type: "manual_complete", amountSeconds: task.remainingSeconds ?? 0, at: now },
    ],
  };
  return {
    ...state,
    tasks: settleStatuses(tasks),
    score: state.score + 2,
    stats: finishedBefore(task) ? state.stats : nextStats(state, now),
    meta: { ...state.meta, lastSavedAt: now },
  };
}

/** The task a completion is for: the one it names while that is open, else the active one. */
function completedIndex(state: AppState, taskId: string | undefined): number {
  if (taskId === undefined) return findActiveTaskIndex(state.tasks);
  return state.tasks.findIndex((task) => task.id === taskId && isOpen(task));
}

function addTime(state: AppState, taskId: string, seconds: number, now: string): AppState {
  let score = state.score;
  const tasks = state.tasks.map((task) => {
    if (task.id !== taskId) return task;
    const assigned = task.timeAssignedSeconds ?? 0;
    // Up to the longest a task may be; a budget already past it (an old
    // file's) is never cut by adding to it.
    const added = Math.max(0, Math.min(MAX_TASK_SECONDS, assigned + clampTaskSeconds(seconds)) - assigned);
    const remaining = clampSeconds(secondsLeft(task) + added);
    let changed: Task = {
      ...task,
      timeAssignedSeconds: assigned + added,
      remainingSeconds: remaining,
      updatedAt: now,
      history: [...task.history, { type: "add_time", amountSeconds: added, at: now }],
    };
    if (!isOpen(task)) {
      if (remaining > 0) changed = { ...withoutCompletedAt(changed), status: "in_progress" };
    } else {
      changed.status = "in_progress";
    }
    if (seconds > 0 && assigned > 0) score -= 1;
    return changed;
  });
  return {
    ...state,
    score,
    tasks: settleStatuses(tasks),
    meta: { ...state.meta, lastSavedAt: now },
  };
}

// An undone delete: each task back where it stood, as it was (its time,
// its history, its counts), the earliest place first so that the later
// ones land where they were too. A task that is already there (the undo
// replayed twice) stays as it is.
function restoreTasks(state: AppState, removed: readonly RemovedTask[], now: string): AppliedAction {
  const present = new Set(state.tasks.map((task) => task.id));
  const back = removed
    .filter(({ task }) => !present.has(task.id))
    .filter(({ task }, i, all) => all.findIndex((other) => other.task.id === task.id) === i)
    .sort((a, b) => a.index - b.index);
  if (back.length === 0) return only(state);
  const tasks = state.tasks.slice();
  for (const { task, index } of back) tasks.splice(Math.max(0, Math.min(index, tasks.length)), 0, task);
  const settled = settleStatuses(tasks);
  const ids = new Set(back.map(({ task }) => task.id));
  return {
    state: { ...state, tasks: settled, meta: { ...state.meta, lastSavedAt: now } },
    outcome: { ...NOTHING_HAPPENED, restored: settled.filter((task) => ids.has(task.id)) },
  };
}

function updateTask(
  state: AppState,
  taskId: string,
  title: string,
  seconds: number | undefined,
  now: string,
): AppState {
  let score = state.score;
  const timeSet = typeof seconds === "number" && seconds > 0;
  const tasks = state.tasks.map((task) => {
    if (task.id !== taskId) return task;
    const assigned = task.timeAssignedSeconds ?? 0;
    const remainingBefore = task.remainingSeconds ?? assigned;
    let changed: Task;
    let left = 0;
    if (timeSet) {
      const budget = clampTaskSeconds(seconds);
      const delta = budget - assigned;
      left = clampSeconds(Math.max(0, remainingBefore + delta));
      if (delta > 0 && assigned > 0) score -= 1;
      changed = { ...task, timeAssignedSeconds: budget, remainingSeconds: left };
    } else {
      changed = withoutTime(task);
    }
    if (!isOpen(task)) {
      if (timeSet && left > 0) changed = { ...withoutCompletedAt(changed), status: "in_progress" };
    } else {
      changed.status = timeSet ? "in_progress" : "pending";
    }
    return { ...changed, title: titleText(title), updatedAt: now };
  });
  return {
    ...state,
    score,
    tasks: settleStatuses(tasks),
    meta: { ...state.meta, lastSavedAt: now },
  };
}

function reorderTasks(state: AppState, orderedTaskIds: readonly string[], now: string): AppState {
  if (orderedTaskIds.length === 0) return state;
  const byId = new Map<string, Task>();
  for (const task of state.tasks) if (!byId.has(task.id)) byId.set(task.id, task);
  const collected = new Set<Task>();
  const front: Task[] = [];
  for (const id of orderedTaskIds) {
    const task = byId.get(id);
    if (task && !collected.has(task)) {
      collected.add(task);
      front.push(task);
    }
  }
  const rest = state.tasks.filter((task) => !collected.has(task));
  return {
    ...state,
    tasks: settleStatuses([...front, ...rest]),
    meta: { ...state.meta, lastSavedAt: now },
  };
}

function setPaused(state: AppState, taskId: string, paused: boolean, now: string): AppState {
  return {
    ...state,
    tasks: state.tasks.map((task) =>
      task.id === taskId ? { ...task, isPaused: paused, updatedAt: now } : task,
    ),
    meta: { ...state.meta, lastSavedAt: now },
  };
}

/** The state an action leads to: `applyAction(state, action).state`. */
export function taskReducer(state: AppState, action: TaskAction): AppState {
  return applyAction(state, action).state;
}

/**
 * Applies `action` and says what it did: the tasks the clock struck, the
 * task completed by hand, the time added, the task deleted, and the score's
 * change. Every observer of changes (history, alerts, saving, the spoken
 * announcement) reads these facts here rather than working them out again.
 */
export function applyAction(state: AppState, action: TaskAction): AppliedAction {
  switch (action.type) {
    case "hydrate":
      // Copies, and fills in what an older file left out.
      return only({ ...action.payload, tasks: normalizeTasks(action.payload.tasks) });
    case "tick":
      return tick(state, action.now);
    case "countTime":
      return countTime(state, action.payload.taskId, action.payload.seconds, action.payload.now);
    case "addTask":
      return only(addTasks(state, [action.payload], action.payload.now));
    case "addTasks":
      return only(addTasks(state, action.payload.tasks, action.payload.now));
    case "manualComplete": {
      const next = manualComplete(state, action.now, action.taskId);
      if (next === state) return only(state);
      const completed = state.tasks[completedIndex(state, action.taskId)]!;
      return {
        state: next,
        outcome: { ...NOTHING_HAPPENED, completed, scoreChange: next.score - state.score },
      };
    }
    case "addTime": {
      const { taskId, seconds, now } = action.payload;
      return withTimeAdded(state, addTime(state, taskId, seconds, now), taskId);
    }
    case "updateTask": {
      const { taskId, title, seconds, now } = action.payload;
      return withTimeAdded(state, updateTask(state, taskId, title, seconds, now), taskId);
    }
    case "giveTimeBack": {
      const { counts, statsWhenLeft, now } = action.payload;
      return giveTimeBack(state, counts, statsWhenLeft, now);
    }
    case "deleteTask":
    case "deleteTasks": {
      // One task, or several in one change: the same removal.
      const gone = new Set(action.type === "deleteTask" ? [action.payload.taskId] : action.payload.taskIds);
      const deleted = state.tasks.filter((task) => gone.has(task.id));
      const next = {
        ...state,
        tasks: settleStatuses(state.tasks.filter((task) => !gone.has(task.id))),
        meta: { ...state.meta, lastSavedAt: action.payload.now },
      };
      return { state: next, outcome: { ...NOTHING_HAPPENED, deleted } };
    }
    case "restoreTasks":
      return restoreTasks(state, action.payload.tasks, action.payload.now);
    case "reorderTasks":
      return only(reorderTasks(state, action.payload.orderedTaskIds, action.payload.now));
    case "merged":
      // What every device's records add up to (the sync folder's merge):
      // the queue, score and counters; the pin and the save's stamp stay.
      return only({
        ...state,
        tasks: normalizeTasks(action.payload.tasks),
        score: action.payload.score,
        stats: { ...action.payload.stats },
      });
    case "syncMeta":
      return only({
        ...state,
        meta: { lastSavedAt: action.payload.lastSavedAt, appVersion: action.payload.appVersion },
      });
    case "setAlwaysOnTop":
      return only({ ...state, preferences: { ...state.preferences, alwaysOnTop: action.payload.value } });
    case "pauseTask":
      return only(setPaused(state, action.payload.taskId, true, action.payload.now));
    case "resumeTask":
      return only(setPaused(state, action.payload.taskId, false, action.payload.now));
    default:
      return only(state);
  }
}

/** A change that has nothing to tell beyond the state it leads to. */
function only(state: AppState): AppliedAction {
  return { state, outcome: NOTHING_HAPPENED };
}

/** `next` after Add Time or an edit of `taskId`: the time it gained, if any. */
function withTimeAdded(state: AppState, next: AppState, taskId: string): AppliedAction {
  const before = state.tasks.find((task) => task.id === taskId);
  const after = next.tasks.find((task) => task.id === taskId);
  const seconds = (after?.timeAssignedSeconds ?? 0) - (before?.timeAssignedSeconds ?? 0);
  if (!before || !after || seconds <= 0) return only(next);
  return {
    state: next,
    outcome: {
      ...NOTHING_HAPPENED,
      added: { before, after, seconds },
      scoreChange: next.score - state.score,
    },
  };
}
