// What the editor says while the user sets a time: how long tasks of that
// size really took them, scaled to the time set, and the time to use
// instead. Nothing below five recorded tasks of the size.
import { type Calibration, type EstimateSize, enough, sizeOf } from "./calibration";

export interface EstimateHint {
  /** The size of task the record speaks of, as it sorts them. */
  size: EstimateSize;
  /** The time set, and what half (four in five) of such tasks took, in whole minutes. */
  minutes: number;
  tookMinutes: number | null;
  withinMinutes: number | null;
  /** The tasks it rests on, and how many of them ran out. */
  tasks: number;
  ranOut: number;
}

export function estimateHint(calibration: Calibration, seconds: number): EstimateHint | null {
  if (!(seconds > 0)) return null;
  const size = sizeOf(seconds);
  const figures = calibration.bySize[size];
  if (!enough(figures)) return null;
  const scaled = (ratio: number | null) =>
    ratio === null ? null : Math.max(1, Math.round((seconds * ratio) / 60));
  return {
    size,
    minutes: Math.max(1, Math.round(seconds / 60)),
    tookMinutes: scaled(figures.median),
    withinMinutes: scaled(figures.p80),
    tasks: figures.tasks,
    ranOut: figures.ranOut,
  };
}
