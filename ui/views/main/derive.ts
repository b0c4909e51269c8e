// Values the views show, derived from the state on every change; none is
// stored.
import { isOpen } from "../../engine/state";
import { hasTimeLeft } from "../../engine/taskTime";
import type { AppState, Task } from "../../engine/types";

export const COLLAPSED_ROW_COUNT = 5;

export interface ViewInputs {
  targetTaskId: string | null;
  showAllTasks: boolean;
}

export interface DerivedView {
  openTasks: Task[];
  activeTask: Task | undefined;
  allTasksDone: boolean;
  /** Some task has been finished: a queue with none (a first start) is not "all done" for the spotlight. */
  anyFinished: boolean;
  displayTasks: Task[];
  visibleTasks: Task[];
  hiddenTaskCount: number;
  addTimeTarget: Task | undefined;
  needsTimeForNext: boolean;
}

export function deriveView(state: AppState, inputs: ViewInputs): DerivedView {
  const openTasks = state.tasks.filter(isOpen);
  const activeTask = openTasks[0];
  const displayTasks = [...state.tasks].reverse();
  return {
    openTasks,
    activeTask,
    allTasksDone: openTasks.length === 0,
    anyFinished: openTasks.length < state.tasks.length,
    displayTasks,
    visibleTasks: inputs.showAllTasks ? displayTasks : displayTasks.slice(0, COLLAPSED_ROW_COUNT),
    hiddenTaskCount: displayTasks.length - COLLAPSED_ROW_COUNT,
    addTimeTarget: state.tasks.find((task) => task.id === inputs.targetTaskId) ?? activeTask,
    needsTimeForNext: !openTasks.some(hasTimeLeft),
  };
}

/** "+" for a positive score, "-" for a negative one, nothing for zero. */
export function scoreSign(score: number): string {
  if (score > 0) return "+";
  if (score < 0) return "-";
  return "";
}
