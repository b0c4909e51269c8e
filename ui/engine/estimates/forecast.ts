// When the open tasks will all be done: a Monte Carlo over the user's own
// record. Each draw gives every timed task a ratio from its figures (only
// ratios past what the task has already used), and the queue's remaining
// time is the sum; the likely end is the draws' median, the late end their
// 80th percentile. Tasks with no record are counted as budgeted; tasks
// with no time are left out and counted apart. Seeded: the same queue and
// record give the same answer.
import { addedOverLife } from "../history";
import { seededRandom } from "../seededRandom";
import { isOpen } from "../state";
import { hasTimeSet, secondsLeft } from "../taskTime";
import type { Task } from "../types";
import { type Calibration, type RatioFigures, figuresFor } from "./calibration";
import { QUANTILE_STEPS, quantileTable, shareWithin } from "./ratios";

export const FORECAST_DRAWS = 2000;
const SEED = 0x51ed;

export interface QueueForecast {
  /** The open tasks it counts, and the open tasks without a time it leaves out. */
  tasks: number;
  untimed: number;
  /** Seconds from now until the last is done: half the draws within `likely`, four in five within `late`. */
  likelySeconds: number;
  lateSeconds: number;
  /** How many recorded tasks its ratios rest on; 0 for plain sums. */
  basedOn: number;
}

// A timed task with a record: its first estimate, the time it has used, its
// figures' quantiles, and the share of them it is already past.
interface Drawn {
  estimate: number;
  spent: number;
  table: Float64Array;
  past: number;
}

export function forecastQueue(
  tasks: readonly Task[],
  calibration: Calibration,
  draws = FORECAST_DRAWS,
  seed = SEED,
): QueueForecast | null {
  let plainSeconds = 0;
  let counted = 0;
  let untimed = 0;
  const drawn: Drawn[] = [];
  const used = new Set<RatioFigures>();
  for (const task of tasks) {
    if (!isOpen(task)) continue;
    if (!hasTimeSet(task)) {
      untimed++;
      continue;
    }
    counted++;
    const left = secondsLeft(task);
    const budget = task.timeAssignedSeconds ?? left;
    const estimate = Math.max(0, budget - addedOverLife(task));
    const figures = estimate > 0 ? figuresFor(calibration, estimate) : null;
    const spent = Math.max(0, budget - left);
    // Only ratios past what the task has used can still happen.
    const past = figures ? shareWithin(figures, spent / estimate) : 1;
    if (!figures || past >= 1 - 1e-9) {
      plainSeconds += left;
      continue;
    }
    used.add(figures);
    drawn.push({ estimate, spent, table: quantileTable(figures), past });
  }
  if (counted === 0) return null;
  const basedOn = used.has(calibration.overall)
    ? calibration.overall.tasks
    : [...used].reduce((sum, figures) => sum + figures.tasks, 0);
  if (drawn.length === 0) {
    return { tasks: counted, untimed, likelySeconds: plainSeconds, lateSeconds: plainSeconds, basedOn };
  }
  const random = seededRandom(seed);
  const totals = new Float64Array(draws);
  for (let i = 0; i < draws; i++) {
    let total = plainSeconds;
    for (const { estimate, spent, table, past } of drawn) {
      const share = past + random() * (1 - past);
      total += Math.max(0, estimate * table[Math.floor(share * QUANTILE_STEPS)]! - spent);
    }
    totals[i] = total;
  }
  totals.sort();
  const at = (q: number) => Math.round(totals[Math.min(draws - 1, Math.ceil(q * draws) - 1)]!);
  return { tasks: counted, untimed, likelySeconds: at(0.5), lateSeconds: at(0.8), basedOn };
}
