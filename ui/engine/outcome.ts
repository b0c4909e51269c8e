// What one applied action did, as the reducer saw it while doing it.
import type { AppState, Task } from "./types";
import { t } from "../i18n/translate";

export interface ChangeOutcome {
  /** The task whose second the clock counted, if it counted one. */
  counted: string | null;
  /** Tasks the clock struck, as they are after the strike. */
  struck: readonly Task[];
  /** The task completed by hand, as it was before. */
  completed: Task | null;
  /** Time added to a task (Add Time, or a larger budget in the editor). */
  added: { before: Task; after: Task; seconds: number } | null;
  /** The tasks deleted, as they were. */
  deleted: readonly Task[];
  /** Deleted tasks put back (an undone delete), as they are now. */
  restored: readonly Task[];
  /** Time given back after an absence: what each task got back. */
  givenBack: readonly GivenBack[];
  scoreChange: number;
}

/** One task's share of a give-back, as the task is after it. */
export interface GivenBack {
  task: Task;
  seconds: number;
  /** The clock had struck it while the user was away: that strike and its point are undone. */
  strikeUndone: boolean;
}

export interface AppliedAction {
  state: AppState;
  outcome: ChangeOutcome;
}

export const NOTHING_HAPPENED: ChangeOutcome = Object.freeze({
  counted: null,
  struck: [],
  completed: null,
  added: null,
  deleted: [],
  restored: [],
  givenBack: [],
  scoreChange: 0,
});

/** What the announcement and the alert say when the clock struck `struck` in one burst. */
export function timeUpText(struck: readonly Task[]): string {
  if (struck.length === 1) return t("alerts.timeUp", { title: struck[0]!.title });
  return t("alerts.ranOutAway", { count: struck.length });
}
