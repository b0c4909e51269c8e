// The change record a change made here writes to this device's log: the
// user's action with every id and value another device needs to replay it.
// The clock's seconds aren't changes (the counted intervals carry them), and
// the window's pin stays each machine's own.
import type { ChangeOutcome } from "../outcome";
import { clampTaskSeconds } from "../limits";
import type { AppState, Task, TaskAction } from "../types";
import { type SyncChange, budgetOf } from "./changes";

function taskIn(state: AppState, taskId: string): Task | undefined {
  return state.tasks.find((task) => task.id === taskId);
}

/**
 * The change `action` is to the other devices, given the state before it
 * and what it did; null for what isn't synced or did nothing.
 */
export function changeFor(action: TaskAction, before: AppState, outcome: ChangeOutcome): SyncChange | null {
  switch (action.type) {
    case "addTask":
    case "addTasks": {
      const added = action.type === "addTask" ? [action.payload] : action.payload.tasks;
      return {
        type: "addTasks",
        tasks: added.map(({ id, title, seconds }) => ({ id, title, seconds: budgetOf(seconds) })),
      };
    }
    case "manualComplete":
      return outcome.completed ? { type: "manualComplete", taskId: outcome.completed.id } : null;
    case "addTime": {
      const seconds = clampTaskSeconds(action.payload.seconds);
      return seconds > 0 ? { type: "addTime", taskId: action.payload.taskId, seconds } : null;
    }
    case "updateTask": {
      const { taskId, title, seconds } = action.payload;
      const task = taskIn(before, taskId);
      if (!task) return null;
      return {
        type: "updateTask",
        taskId,
        title,
        seconds: budgetOf(seconds),
        was: { title: task.title, seconds: budgetOf(task.timeAssignedSeconds) },
      };
    }
    case "deleteTask":
    case "deleteTasks":
      return outcome.deleted.length > 0
        ? { type: "deleteTasks", taskIds: [...new Set(outcome.deleted.map((task) => task.id))] }
        : null;
    case "restoreTasks":
      return outcome.restored.length > 0
        ? { type: "restoreTasks", taskIds: outcome.restored.map((task) => task.id) }
        : null;
    case "reorderTasks":
      return { type: "reorderTasks", orderedTaskIds: action.payload.orderedTaskIds };
    case "pauseTask":
    case "resumeTask":
      return taskIn(before, action.payload.taskId)
        ? { type: action.type, taskId: action.payload.taskId }
        : null;
    case "giveTimeBack": {
      const counts = outcome.givenBack
        .filter((given) => given.seconds > 0)
        .map((given) => ({ taskId: given.task.id, seconds: clampTaskSeconds(given.seconds) }));
      const away = action.payload.away;
      return away && away.untilMs > away.fromMs && counts.length > 0
        ? { type: "giveTimeBack", counts, ...away }
        : null;
    }
    default:
      return null;
  }
}
