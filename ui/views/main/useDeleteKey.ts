import { useEffect } from "react";

/**
 * Delete and Backspace delete the selection, except while typing in a field
 * or while `blocked` (a dialog that takes input is open), and only when
 * something is selected. Works whether or not a row has focus.
 */
export function useDeleteKey(blocked: boolean, selectedCount: number, deleteSelection: () => void) {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Delete" && event.key !== "Backspace") return;
      const target = event.target instanceof Element ? event.target : null;
      if (target?.closest("input, textarea") || blocked) return;
      if (selectedCount === 0) return;
      event.preventDefault();
      deleteSelection();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [blocked, selectedCount, deleteSelection]);
}
