import { useCallback, useEffect, useRef, useState } from "react";
import { hasTimeSet } from "../../engine/taskTime";
import type { Task } from "../../engine/types";

export const SNOOZE_MS = 180_000;

/**
 * When to remind the user that the active task has no time. Re-evaluated
 * whenever the hydration, the task list or the dialog's visibility changes:
 * a new active task without time is reminded about at once; after a snooze
 * the same task is reminded about when the snooze runs out. "Set Time" also
 * snoozes, so a task still without time after the editor closes is reminded
 * about again three minutes later rather than never.
 */
export function useTimeNotSetReminder(
  hydrated: boolean,
  tasks: readonly Task[],
  activeTask: Task | undefined,
) {
  const [open, setOpen] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const snoozeUntil = useRef<number | null>(null);
  const lastReminderTaskId = useRef<string | null>(null);

  useEffect(() => {
    clearTimeout(timer.current);
    timer.current = undefined;
    if (!hydrated) return;
    if (!activeTask || hasTimeSet(activeTask)) {
      setOpen(false);
      snoozeUntil.current = null;
      lastReminderTaskId.current = null;
      return;
    }
    if (open) return;
    const isNew = activeTask.id !== lastReminderTaskId.current;
    lastReminderTaskId.current = activeTask.id;
    if (isNew) snoozeUntil.current = null;
    const wait = snoozeUntil.current === null ? 0 : Math.max(0, snoozeUntil.current - Date.now());
    timer.current = setTimeout(() => setOpen(true), wait);
  }, [hydrated, tasks, activeTask, open]);

  useEffect(() => () => clearTimeout(timer.current), []);

  const snooze = useCallback(() => {
    snoozeUntil.current = Date.now() + SNOOZE_MS;
    setOpen(false);
  }, []);

  return { timeNotSetOpen: open, snooze };
}
