// This device's records as the page makes them: each change the user makes
// here and the seconds its clock counts, stamped and numbered, waiting until
// the next save writes them to this device's log (before the state file, so
// that what a command acknowledged is in both). Recording begins with the
// device's join of a folder and goes on from then, also while the folder is
// off, so that turning it on again loses nothing.
import { logFailure } from "../failures";
import type { HostBridge } from "../host";
import type { AppliedChange } from "../store";
import type { AppState } from "../types";
import { changeFor } from "./changeFor";
import type { CountedTime, SyncChange } from "./changes";
import { CountingRuns } from "./countingRuns";
import type { DeviceRecord } from "./deviceLog";
import { DeviceWriter, recordLine } from "./deviceWriter";
import { compareStamps } from "./hlc";

// Records written by the clock alone wait this long for a save to take them.
const COUNTED_FLUSH_MS = 5_000;

export class OwnRecords {
  private writer: DeviceWriter | null = null;
  private joinedFolder = false;
  // Made before the first reading told this device's place in its log.
  private early: { change: SyncChange; atMs: number }[] = [];
  private pending: DeviceRecord[] = [];
  private readonly runs = new CountingRuns((time) => this.write({ counted: time }));
  private flushTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly host: HostBridge,
    private readonly now: () => number,
    /** Called with each record once the log holds it (as `line`), and with the folder's problem. */
    private readonly written: (record: DeviceRecord, line: string) => void,
    private readonly problem: (problem: string | null) => void,
  ) {}

  get started(): boolean {
    return this.writer !== null;
  }

  get joined(): boolean {
    return this.joinedFolder;
  }

  /** The records not written yet, and the time counting now, as records to merge. */
  unwritten(): DeviceRecord[] {
    const counting = this.runs.current;
    return counting && this.writer
      ? [...this.pending, this.writer.draftCounted(counting, this.now())]
      : [...this.pending];
  }

  /** From this device's records so far: where its log goes on, and whether it has joined. */
  begin(device: string, own: readonly DeviceRecord[]): void {
    const last = own.reduce<DeviceRecord | null>(
      (newest, record) =>
        newest === null || compareStamps(record.stamp, newest.stamp) > 0 ? record : newest,
      null,
    );
    const seq = own.reduce((most, record) => Math.max(most, record.seq), 0);
    this.writer = new DeviceWriter(device, last?.stamp ?? null, seq);
    // Its join is the first record it wrote; the file that held it may be gone since.
    this.joinedFolder = seq > 0;
    const early = this.early;
    this.early = [];
    if (this.joinedFolder)
      for (const { change, atMs } of early) this.pending.push(this.writer.change(change, atMs));
  }

  /** Another device's record read: what this device makes next is stamped after it. */
  saw(record: DeviceRecord): void {
    this.writer?.saw(record);
  }

  // This device's queue, score and counters go in as they are now, once:
  // from then on its changes are its records.
  join({ tasks, score, stats }: AppState): void {
    if (!this.writer || this.joinedFolder) return;
    this.pending.push(
      this.writer.change({ type: "join", joined: { tasks, score, stats: { ...stats } } }, this.now()),
    );
    this.joinedFolder = true;
  }

  observe({ action, outcome, before }: AppliedChange): void {
    if (action.type === "tick") {
      if (outcome.counted === null) this.runs.end();
      else this.runs.counted(outcome.counted, Date.parse(action.now));
      if (outcome.struck.length > 0) this.runs.end();
      return;
    }
    const change = changeFor(action, before, outcome);
    if (!change) return;
    // What was counted comes first, then what the user did.
    this.runs.end();
    this.write({ change });
  }

  /** Writes the records waiting; rejects with the host's word when this device's log can't take them. */
  async flush(): Promise<void> {
    clearTimeout(this.flushTimer);
    this.flushTimer = undefined;
    if (this.pending.length === 0) return;
    const batch = this.pending;
    this.pending = [];
    const lines = batch.map((record) => recordLine(record).slice(0, -1));
    try {
      const answer = await this.host.invoke("append_sync", {
        lines,
      });
      for (const [index, record] of batch.entries()) this.written(record, lines[index]!);
      this.problem(answer.problem);
    } catch (error) {
      this.pending = [...batch, ...this.pending];
      throw error;
    }
  }

  stop(): void {
    clearTimeout(this.flushTimer);
  }

  private write(what: { change: SyncChange } | { counted: CountedTime }): void {
    const atMs = this.now();
    if (!this.writer) {
      if ("change" in what) this.early.push({ change: what.change, atMs });
      return;
    }
    if (!this.joinedFolder) return;
    this.pending.push(
      "change" in what ? this.writer.change(what.change, atMs) : this.writer.counted(what.counted, atMs),
    );
    if ("counted" in what && this.flushTimer === undefined) {
      this.flushTimer = setTimeout(() => {
        this.flushTimer = undefined;
        this.flush().catch(logFailure("Failed to write this device's sync records"));
      }, COUNTED_FLUSH_MS);
    }
  }
}
