// What this device appends to its log: each record numbered in the order
// it was made and stamped by the hybrid logical clock, after everything
// this device has made or seen.
import type { CountedTime, SyncChange } from "./changes";
import type { DeviceRecord } from "./deviceLog";
import { type Hlc, afterSeeing, nextStamp, stampText } from "./hlc";

export class DeviceWriter {
  constructor(
    readonly device: string,
    private lastStamp: Hlc | null = null,
    private lastSeq = 0,
  ) {}

  get stamp(): Hlc | null {
    return this.lastStamp;
  }

  get seq(): number {
    return this.lastSeq;
  }

  /** Another device's record read: what this device makes next is stamped after it. */
  saw(record: DeviceRecord): void {
    if (record.device !== this.device)
      this.lastStamp = afterSeeing(this.lastStamp, record.stamp, this.device);
  }

  change(change: SyncChange, nowMs: number): DeviceRecord {
    return this.record("change", change as unknown as Record<string, unknown>, nowMs);
  }

  counted(time: CountedTime, nowMs: number): DeviceRecord {
    return this.record("counted", { ...time }, nowMs);
  }

  /**
   * Time counted and not yet written, as a record to merge now; nothing is
   * used up. Its seq is none a record ever has, so that no checkpoint rests
   * on it: the record written in the end says more.
   */
  draftCounted(time: CountedTime, nowMs: number): DeviceRecord {
    const stamp = nextStamp(this.lastStamp, nowMs, this.device);
    return { device: this.device, seq: Number.MAX_SAFE_INTEGER, stamp, kind: "counted", body: { ...time } };
  }

  private record(kind: DeviceRecord["kind"], body: Record<string, unknown>, nowMs: number): DeviceRecord {
    this.lastStamp = nextStamp(this.lastStamp, nowMs, this.device);
    this.lastSeq += 1;
    return { device: this.device, seq: this.lastSeq, stamp: this.lastStamp, kind, body };
  }
}

/** The record as one line of the log file, its newline included. */
export function recordLine(record: DeviceRecord): string {
  const { device, seq, stamp, kind, body } = record;
  return JSON.stringify({ device, seq, stamp: stampText(stamp), kind, body }) + "\n";
}
