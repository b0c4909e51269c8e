// The task list's selection in the main view: which rows are selected, the
// task Add Time targets, and the short guard that keeps a drag's release
// from counting as a click. Tasks are changed by the caller; this hook keeps
// the selection in step with what it did.
import { type MouseEvent, useEffect, useMemo, useRef, useState } from "react";
import type { Task } from "../../engine/types";
import { useStableCallback } from "../shared/useStableCallback";
import { EMPTY_SELECTION, type Selection, afterSelectionDeleted, selectOnClick } from "../tasks/selection";

/** How long after a drag a click on a row is still the drag's. */
export const DRAG_CLICK_GUARD_MS = 120;

export function useTaskSelection(tasks: readonly Task[]) {
  const [selection, setSelection] = useState<Selection>(EMPTY_SELECTION);
  const dragging = useRef(false);
  const dragGuardTimer = useRef<ReturnType<typeof setTimeout>>(undefined);

  // A target whose task is gone is forgotten.
  useEffect(() => {
    if (selection.targetTaskId !== null && !tasks.some((task) => task.id === selection.targetTaskId)) {
      setSelection((current) => ({ ...current, targetTaskId: null }));
    }
  }, [tasks, selection.targetTaskId]);
  useEffect(() => () => clearTimeout(dragGuardTimer.current), []);

  const select = useStableCallback((taskId: string, event: MouseEvent, shown: readonly Task[]) => {
    if (dragging.current) return;
    setSelection((current) => selectOnClick(current, taskId, event, shown));
  });
  const target = useStableCallback((taskId: string | null) =>
    setSelection((current) => ({ ...current, targetTaskId: taskId })),
  );
  const forgetOne = useStableCallback((taskId: string) =>
    setSelection((current) => ({
      ...current,
      selectedTaskIds: current.selectedTaskIds.filter((id) => id !== taskId),
      targetTaskId: current.targetTaskId === taskId ? null : current.targetTaskId,
    })),
  );
  const forgetSelected = useStableCallback((ids: readonly string[]) =>
    setSelection((current) => afterSelectionDeleted(current, ids)),
  );
  const dragStarted = useStableCallback(() => {
    dragging.current = true;
    clearTimeout(dragGuardTimer.current);
  });
  const dragEnded = useStableCallback(() => {
    dragGuardTimer.current = setTimeout(() => {
      dragging.current = false;
    }, DRAG_CLICK_GUARD_MS);
  });

  // The operations never change; the whole changes with the selection.
  return useMemo(
    () => ({
      selection,
      /** A click on a row, among the rows shown in this order. */
      select,
      /** The task Add Time adds to (null: the active task). */
      target,
      /** One row's own Delete: the rest of the selection stays. */
      forgetOne,
      /** The selection was deleted. */
      forgetSelected,
      dragStarted,
      dragEnded,
    }),
    [selection, select, target, forgetOne, forgetSelected, dragStarted, dragEnded],
  );
}
