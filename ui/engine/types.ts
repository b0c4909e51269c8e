// The state document's records, as the page holds them. The same keys go
// over the bridge and into the state file.

export type TaskStatus = "pending" | "in_progress" | "completed" | "struck";
export type HistoryKind = "auto_complete" | "manual_complete" | "add_time";

export interface TaskHistoryEntry {
  type: HistoryKind;
  amountSeconds?: number;
  at: string;
}

export interface Task {
  id: string;
  title: string;
  createdAt: string;
  updatedAt: string;
  completedAt?: string;
  timeAssignedSeconds?: number;
  remainingSeconds?: number;
  status: TaskStatus;
  isPaused?: boolean;
  history: TaskHistoryEntry[];
}

export interface Stats {
  totalCompleted: number;
  todayCompleted: number;
  /** Absent only in the page's placeholder state, which the host won't save. */
  lastCompletionDate?: string;
}

export interface Meta {
  lastSavedAt: string;
  appVersion: string;
}

export interface Preferences {
  alwaysOnTop: boolean;
}

export interface AppState {
  score: number;
  tasks: Task[];
  stats: Stats;
  meta: Meta;
  preferences: Preferences;
}

/** A task to append: its id, title and budget, if any. */
export interface NewTask {
  id: string;
  title: string;
  seconds?: number;
}

/** What the clock counted against one task while the user was away. */
export interface AwayCount {
  taskId: string;
  seconds: number;
  /** The UTC date ("2026-12-17") of the clock's strike, when it struck the task. */
  struckOn?: string;
}

/** A deleted task as it was, and where it stood in the queue. */
export interface RemovedTask {
  task: Task;
  index: number;
}

export type TaskAction =
  | { type: "hydrate"; payload: AppState }
  | { type: "tick"; now: string }
  | {
      type: "manualComplete";
      now: string;
      /** The task completed; the active one when absent. */ taskId?: string;
    }
  | { type: "countTime"; payload: { taskId: string; seconds: number; now: string } }
  | { type: "addTask"; payload: NewTask & { now: string } }
  | { type: "addTasks"; payload: { tasks: NewTask[]; now: string } }
  | { type: "addTime"; payload: { taskId: string; seconds: number; now: string } }
  | {
      type: "updateTask";
      payload: { taskId: string; title: string; seconds?: number; now: string };
    }
  | { type: "deleteTask"; payload: { taskId: string; now: string } }
  | { type: "deleteTasks"; payload: { taskIds: readonly string[]; now: string } }
  | { type: "restoreTasks"; payload: { tasks: readonly RemovedTask[]; now: string } }
  | { type: "reorderTasks"; payload: { orderedTaskIds: string[]; now: string } }
  | { type: "syncMeta"; payload: { lastSavedAt: string; appVersion: string } }
  | { type: "merged"; payload: Pick<AppState, "tasks" | "score" | "stats"> }
  | { type: "setAlwaysOnTop"; payload: { value: boolean } }
  | { type: "pauseTask"; payload: { taskId: string; now: string } }
  | { type: "resumeTask"; payload: { taskId: string; now: string } }
  | {
      type: "giveTimeBack";
      payload: {
        counts: AwayCount[];
        statsWhenLeft: Stats;
        now: string;
        /** The absence whose counting goes back (ms since the epoch). */
        away?: { fromMs: number; untilMs: number };
      };
    };

export type TaskActionType = TaskAction["type"];
