// What the user's own record says about their estimates: the ratio of time
// taken to first estimate over the last 90 days, overall and by the size
// of the estimate. Figures are shown only where they rest on enough tasks.
import type { HistoryEvent } from "../history";
import { type RecordedTask, recordedTasks } from "./records";
import { type RatioDistribution, ratioDistribution, ratioQuantile } from "./ratios";

export const CALIBRATION_DAYS = 90;
/** Below this many tasks in a size, nothing is said about it. */
export const LEAST_TASKS = 5;

export type EstimateSize = "short" | "medium" | "long";
const SIZE_LIMITS: [EstimateSize, number][] = [
  ["short", 15 * 60],
  ["medium", 45 * 60],
  ["long", Infinity],
];

/** Up to 15 minutes, up to 45 minutes, longer. */
export function sizeOf(estimateSeconds: number): EstimateSize {
  return SIZE_LIMITS.find(([, most]) => estimateSeconds <= most)![0];
}

export interface RatioFigures extends RatioDistribution {
  /** Half the tasks were done within this multiple of their estimate; null when too many ran out to say. */
  median: number | null;
  /** Four in five were done within this multiple; null when too many ran out to say. */
  p80: number | null;
}

export interface Calibration {
  overall: RatioFigures;
  bySize: Record<EstimateSize, RatioFigures>;
}

function figures(tasks: readonly RecordedTask[]): RatioFigures {
  const distribution = ratioDistribution(
    tasks.map((task) => ({ ratio: task.takenSeconds / task.estimateSeconds, ranOut: task.ranOut })),
  );
  return { ...distribution, median: ratioQuantile(distribution, 0.5), p80: ratioQuantile(distribution, 0.8) };
}

/** The earliest history time the calibration reads at `now`. */
export function calibrationSince(now: Date): string {
  return new Date(now.getTime() - CALIBRATION_DAYS * 86_400_000).toISOString();
}

export function calibrate(events: readonly HistoryEvent[], now: Date): Calibration {
  const tasks = recordedTasks(events, calibrationSince(now));
  const bySize = (size: EstimateSize) =>
    figures(tasks.filter((task) => sizeOf(task.estimateSeconds) === size));
  return {
    overall: figures(tasks),
    bySize: { short: bySize("short"), medium: bySize("medium"), long: bySize("long") },
  };
}

/** Whether a size's figures may be shown. */
export function enough(figures: RatioFigures): boolean {
  return figures.tasks >= LEAST_TASKS;
}

/** The figures a task of `estimateSeconds` is forecast with: its size's, else all of them, else none. */
export function figuresFor(calibration: Calibration, estimateSeconds: number): RatioFigures | null {
  const own = calibration.bySize[sizeOf(estimateSeconds)];
  if (enough(own)) return own;
  return enough(calibration.overall) ? calibration.overall : null;
}

export const NO_CALIBRATION: Calibration = calibrate([], new Date(0));
