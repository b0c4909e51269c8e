// The seconds this device's clock counts, turned into wall-clock intervals
// per task for the log: a run grows with each second counted on the same
// task and is written when the count moves on (another task, a pause, a
// completion, a user's change) and at least once a minute while it goes on.
import type { CountedTime } from "./changes";

/** The longest run kept unwritten: what a crash of the program may cost another device's view. */
export const MOST_RUN_MS = 60_000;
// A second counted later than this after the last one begins a new run.
const GAP_MS = 1_500;

export class CountingRuns {
  private run: CountedTime | null = null;

  constructor(private readonly write: (time: CountedTime) => void) {}

  /** The clock counted the second ending at `atMs` on `taskId`. */
  counted(taskId: string, atMs: number): void {
    const run = this.run;
    if (run && run.taskId === taskId && atMs > run.untilMs && atMs - run.untilMs <= GAP_MS) {
      run.untilMs = atMs;
    } else {
      this.end();
      this.run = { taskId, fromMs: atMs - 1_000, untilMs: atMs };
    }
    if (this.run!.untilMs - this.run!.fromMs >= MOST_RUN_MS) this.end();
  }

  /** The count stopped: the run so far is written. */
  end(): void {
    if (this.run && this.run.untilMs > this.run.fromMs) this.write(this.run);
    this.run = null;
  }

  /** The run not yet written, as it stands. */
  get current(): CountedTime | null {
    return this.run ? { ...this.run } : null;
  }
}
