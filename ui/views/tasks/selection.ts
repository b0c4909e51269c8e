// The list's selection and deletion rules, kept free of the view so they can
// be read and tested alone.
import type { Task } from "../../engine/types";
import { t } from "../../i18n/translate";

export interface Selection {
  selectedTaskIds: string[];
  selectionAnchorId: string | null;
  targetTaskId: string | null;
}

export const EMPTY_SELECTION: Selection = {
  selectedTaskIds: [],
  selectionAnchorId: null,
  targetTaskId: null,
};

export interface ClickModifiers {
  shiftKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
}

/** A click on a row. `displayTasks` includes the rows hidden by collapsing. */
export function selectOnClick(
  selection: Selection,
  clickedId: string,
  modifiers: ClickModifiers,
  displayTasks: readonly Task[],
): Selection {
  if (modifiers.shiftKey && selection.selectionAnchorId !== null) {
    const from = displayTasks.findIndex((task) => task.id === selection.selectionAnchorId);
    const to = displayTasks.findIndex((task) => task.id === clickedId);
    if (from === -1 || to === -1) return selection;
    const [low, high] = from <= to ? [from, to] : [to, from];
    return {
      ...selection,
      selectedTaskIds: displayTasks.slice(low, high + 1).map((task) => task.id),
      targetTaskId: clickedId,
    };
  }
  if (modifiers.ctrlKey || modifiers.metaKey) {
    const selected = selection.selectedTaskIds.includes(clickedId)
      ? selection.selectedTaskIds.filter((id) => id !== clickedId)
      : [...selection.selectedTaskIds, clickedId];
    return { selectedTaskIds: selected, selectionAnchorId: clickedId, targetTaskId: clickedId };
  }
  return { selectedTaskIds: [clickedId], selectionAnchorId: clickedId, targetTaskId: clickedId };
}

/**
 * What deleting the selection does: nothing, delete one task at once, or
 * ask about several. The active task is never deleted this way.
 */
export type SelectionDeletion =
  { kind: "none" } | { kind: "now"; taskId: string } | { kind: "confirm"; taskIds: string[] };

export function planSelectionDeletion(
  selectedTaskIds: readonly string[],
  activeTaskId: string | undefined,
): SelectionDeletion {
  const ids = selectedTaskIds.filter((id) => id !== activeTaskId);
  if (ids.length === 0) return { kind: "none" };
  if (ids.length === 1) return { kind: "now", taskId: ids[0]! };
  return { kind: "confirm", taskIds: ids };
}

/** The selection after `deletedIds` were deleted as a selection. */
export function afterSelectionDeleted(selection: Selection, deletedIds: readonly string[]): Selection {
  return {
    selectedTaskIds: [],
    selectionAnchorId: null,
    targetTaskId:
      selection.targetTaskId !== null && deletedIds.includes(selection.targetTaskId)
        ? null
        : selection.targetTaskId,
  };
}

/** The queue order that makes `chosenId` the next task after the active one. */
export function makeActiveOrder(
  queue: readonly Task[],
  chosenId: string,
  activeId: string | undefined,
): string[] {
  const others = queue.map((task) => task.id).filter((id) => id !== chosenId);
  if (activeId === undefined) return [chosenId, ...others];
  const at = others.indexOf(activeId);
  return [...others.slice(0, at + 1), chosenId, ...others.slice(at + 1)];
}

/** The queue order after dragging `draggedId` onto `targetId` in display order. */
export function dropOrder(displayTasks: readonly Task[], draggedId: string, targetId: string): string[] {
  const ids = displayTasks.map((task) => task.id);
  const from = ids.indexOf(draggedId);
  const to = ids.indexOf(targetId);
  ids.splice(from, 1);
  ids.splice(to, 0, draggedId);
  return ids.reverse();
}

/** "+ Show 2 More Tasks", "+ Show 1 More Task", or "− Show Less". */
export function showMoreLabel(showAllTasks: boolean, hiddenTaskCount: number): string {
  if (showAllTasks) return t("tasks.showLess");
  return t("tasks.showMore", { count: hiddenTaskCount });
}
