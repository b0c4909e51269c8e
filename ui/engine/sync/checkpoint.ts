// Where a replay stood after one change record, kept so that the next
// replay can go on from there instead of from the first record: the state,
// what the replay remembers, the time counted so far, and exactly which
// records it rests on (each device's first records, up to a seq).
//
// A checkpoint holds for a set of records when every record it doesn't
// rest on comes after it: stamped later, and counting (or giving back)
// only time after its moment. A record delivered late that belongs before
// it makes it useless, and the replay begins earlier: the result is always
// the one a replay from the first record gives.
import type { AppState } from "../types";
import type { DeviceRecord } from "./deviceLog";
import { type Hlc, compareStamps } from "./hlc";
import type { Memory } from "./replayPlans";
import type { CounterCarry } from "./timeCounter";

export interface Checkpoint {
  /** The last change record it rests on. */
  stamp: Hlc;
  /** Per device, the seq up to which it rests on all of that device's records. */
  frontier: Map<string, number>;
  state: AppState;
  memory: Memory;
  counter: CounterCarry;
}

/** Where a record says time begins: a count's start, a give-back's; null for other records. */
export function timeFrom(record: DeviceRecord): number | null {
  const body = record.body;
  if (record.kind === "counted" || body.type === "giveTimeBack") {
    return typeof body.fromMs === "number" ? body.fromMs : null;
  }
  return null;
}

/**
 * Per device whose first records aren't among `records`, the last seq
 * missing before those that are: records its device removed once every
 * device had a snapshot resting on them, or records still on their way.
 * Only a checkpoint that rests on them stands for them.
 */
export function missingFirstRecords(records: readonly DeviceRecord[]): Map<string, number> {
  const first = new Map<string, number>();
  for (const record of records)
    first.set(record.device, Math.min(first.get(record.device) ?? Infinity, record.seq));
  const missing = new Map<string, number>();
  for (const [device, seq] of first) if (seq > 1) missing.set(device, seq - 1);
  return missing;
}

/** Whether `checkpoint` rests on every record `missing` (see missingFirstRecords) names. */
export function standsFor(checkpoint: Checkpoint, missing: ReadonlyMap<string, number>): boolean {
  for (const [device, seq] of missing) if ((checkpoint.frontier.get(device) ?? 0) < seq) return false;
  return true;
}

/** Whether `checkpoint` holds for `records` (merged, in order). */
export function holdsFor(checkpoint: Checkpoint, records: readonly DeviceRecord[]): boolean {
  const covered = new Map<string, number>();
  for (const record of records) {
    const last = checkpoint.frontier.get(record.device) ?? 0;
    if (record.seq <= last) {
      // Two records in one place (a restored backup wrote a seq again): not the set it rests on.
      const count = (covered.get(record.device) ?? 0) + 1;
      if (count > last) return false;
      covered.set(record.device, count);
      continue;
    }
    if (compareStamps(record.stamp, checkpoint.stamp) <= 0) return false;
    const from = timeFrom(record);
    if (from !== null && from < checkpoint.stamp.wallMs) return false;
  }
  return true;
}

/**
 * Follows a replay through its records, to tell after which change a
 * checkpoint may be taken: where every device's records so far are its
 * first ones without a gap, and none of those to come counts time before.
 */
export class CoverageTracker {
  private readonly seen = new Map<string, { count: number; most: number }>();
  // Per device, from each position on, the earliest time its records to come count.
  private readonly earliestAhead = new Map<string, number[]>();
  private readonly position = new Map<string, number>();

  /** `records`: those after `frontier`, which the replay goes on from. */
  constructor(records: readonly DeviceRecord[], frontier?: ReadonlyMap<string, number>) {
    for (const [device, seq] of frontier ?? []) this.seen.set(device, { count: seq, most: seq });
    const byDevice = new Map<string, DeviceRecord[]>();
    for (const record of records) {
      let list = byDevice.get(record.device);
      if (!list) byDevice.set(record.device, (list = []));
      list.push(record);
    }
    for (const [device, list] of byDevice) {
      const ahead = new Array<number>(list.length + 1);
      ahead[list.length] = Infinity;
      for (let i = list.length - 1; i >= 0; i--)
        ahead[i] = Math.min(ahead[i + 1]!, timeFrom(list[i]!) ?? Infinity);
      this.earliestAhead.set(device, ahead);
    }
  }

  passed(record: DeviceRecord): void {
    const seen = this.seen.get(record.device) ?? { count: 0, most: 0 };
    this.seen.set(record.device, { count: seen.count + 1, most: Math.max(seen.most, record.seq) });
    this.position.set(record.device, (this.position.get(record.device) ?? 0) + 1);
  }

  /** The frontier after a change at `stamp`, or null where no checkpoint may be taken. */
  frontierAt(stamp: Hlc): Map<string, number> | null {
    const frontier = new Map<string, number>();
    for (const [device, { count, most }] of this.seen) {
      if (count !== most) return null;
      frontier.set(device, most);
    }
    for (const [device, ahead] of this.earliestAhead) {
      if (ahead[this.position.get(device) ?? 0]! < stamp.wallMs) return null;
    }
    return frontier;
  }
}
