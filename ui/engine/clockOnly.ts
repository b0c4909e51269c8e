// Most changes the page sees are the clock's seconds, and nearly all of
// them move nothing but the counting task's time. Told apart from the rest,
// they need only the few elements that show that time drawn again, not the
// views around them.
import type { AppState, Task } from "./types";

/** A second of the clock changes these of the counting task; any other field is more than the time. */
const CLOCK_FIELDS: ReadonlySet<string> = new Set<keyof Task>(["remainingSeconds", "updatedAt"]);

function onlyTimeDiffers(before: Task, after: Task): boolean {
  const keys = new Set([...Object.keys(before), ...Object.keys(after)]);
  for (const key of keys) {
    if (CLOCK_FIELDS.has(key)) continue;
    if (before[key as keyof Task] !== after[key as keyof Task]) return false;
  }
  return true;
}

/**
 * Whether `after` is `before` with at most one task's time moved: the same
 * tasks in the same order, one of them differing in its time left (and
 * when it changed) alone, and the score, counters, settings and file
 * details the very same objects.
 */
export function onlyTheClockMoved(before: AppState, after: AppState): boolean {
  if (
    before.score !== after.score ||
    before.stats !== after.stats ||
    before.meta !== after.meta ||
    before.preferences !== after.preferences ||
    before.tasks.length !== after.tasks.length
  ) {
    return false;
  }
  let moved = 0;
  for (let index = 0; index < before.tasks.length; index++) {
    const was = before.tasks[index]!;
    const is = after.tasks[index]!;
    if (was === is) continue;
    if (++moved > 1 || !onlyTimeDiffers(was, is)) return false;
  }
  return true;
}
