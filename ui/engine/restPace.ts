// While nobody can see the page (minimised, hidden, another workspace, the
// screen locked or asleep), the clock needs no reading each second: only
// when something falls due, the active task's last minute (the heads-up)
// and its end (the alert), and otherwise once in the longest pace the host
// allows, which is also how often the idle check runs then.
import { TIMINGS } from "../contract/contract";
import { selectActiveTask } from "./state";
import { hasTimeLeft, secondsLeft } from "./taskTime";
import type { AppState } from "./types";

const HEADS_UP_MS = 60_000;

/** The next moment, from `nowMs`, at which the clock must be read. */
export function nextDueMs(state: AppState, nowMs: number): number {
  let due = nowMs + TIMINGS.tickPaceMostMs;
  const task = selectActiveTask(state);
  if (task && !task.isPaused && hasTimeLeft(task)) {
    const end = nowMs + secondsLeft(task) * 1000;
    for (const at of [end - HEADS_UP_MS, end]) if (at > nowMs) due = Math.min(due, at);
  }
  return due;
}
