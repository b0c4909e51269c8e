// A device joining the folder brings what it had. Its tasks that the folder
// doesn't know are appended in their order. Its score and counters are
// added to those already there: points earned on two machines apart are
// all the user's. Unless the two share tasks: then both came from one
// copied state file, and adding would count the same points twice, so the
// larger of each is kept.
import { normalizeTasks } from "../state";
import type { AppState, Stats } from "../types";
import type { JoinedState } from "./changes";

export function joinState(state: AppState, joined: JoinedState, known: Set<string>, now: string): AppState {
  const fresh = joined.tasks.filter((task) => !known.has(task.id));
  const copied = fresh.length < joined.tasks.length;
  for (const task of fresh) known.add(task.id);
  return {
    ...state,
    tasks: normalizeTasks([...state.tasks, ...fresh]),
    score: copied ? Math.max(state.score, joined.score) : state.score + joined.score,
    stats: copied ? largerStats(state.stats, joined.stats) : addedStats(state.stats, joined.stats),
    meta: { ...state.meta, lastSavedAt: now },
  };
}

function largerStats(a: Stats, b: Stats): Stats {
  return b.totalCompleted > a.totalCompleted ? { ...b } : { ...a };
}

function addedStats(a: Stats, b: Stats): Stats {
  const aDate = a.lastCompletionDate ?? "";
  const bDate = b.lastCompletionDate ?? "";
  const todayCompleted =
    aDate === bDate
      ? a.todayCompleted + b.todayCompleted
      : aDate > bDate
        ? a.todayCompleted
        : b.todayCompleted;
  const stats: Stats = { totalCompleted: a.totalCompleted + b.totalCompleted, todayCompleted };
  const date = aDate > bDate ? aDate : bDate;
  if (date !== "" || a.lastCompletionDate !== undefined || b.lastCompletionDate !== undefined)
    stats.lastCompletionDate = date;
  return stats;
}
