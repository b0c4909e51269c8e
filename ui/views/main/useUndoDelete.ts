import { useCallback, useEffect, useRef, useState } from "react";
import type { RemovedTask } from "../../engine/types";

/** How long a delete may be undone. */
export const UNDO_DELETE_MS = 8000;

export interface UndoTarget {
  restoreTasks(removed: readonly RemovedTask[]): void;
}

/**
 * The last delete, while it may still be undone: `offer` it with the
 * tasks it took; for 8 s `undo` (the toast's button, or Ctrl+Z outside a
 * field) puts them back where they stood. A newer delete replaces the
 * offer, and its 8 s start again.
 */
export function useUndoDelete(target: UndoTarget) {
  const [offered, setOffered] = useState<readonly RemovedTask[] | null>(null);
  const current = useRef<readonly RemovedTask[] | null>(null);
  current.current = offered;

  useEffect(() => {
    if (!offered) return;
    const timer = setTimeout(() => setOffered(null), UNDO_DELETE_MS);
    return () => clearTimeout(timer);
  }, [offered]);

  const offer = useCallback((removed: readonly RemovedTask[]) => {
    if (removed.length > 0) setOffered(removed);
  }, []);

  const undo = useCallback(() => {
    const removed = current.current;
    if (!removed) return;
    current.current = null;
    setOffered(null);
    target.restoreTasks(removed);
  }, [target]);

  useEffect(() => {
    if (!offered) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.shiftKey || event.key.toLowerCase() !== "z") return;
      const inField = event.target instanceof Element && event.target.closest("input, textarea");
      if (inField) return;
      event.preventDefault();
      undo();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [offered, undo]);

  return { offered: offered?.length ?? 0, offer, undo };
}
