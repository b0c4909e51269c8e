// The countdown's clock: turns elapsed wall-clock time into whole seconds.
// Two feeders call it, the page's own 1000 ms timer and the host's
// "timer-tick" event; each call measures the time since the previous one
// and carries the remainder, so together they still give one second per
// elapsed second, and late, throttled or duplicate callbacks cost nothing.
// After the machine sleeps, the next call hands over every second missed.
//
// The page's timer is the fallback: each host tick puts it off until a
// little after the next tick is due, so while the host ticks the page wakes
// once a second, not twice; should the ticks stop, the timer runs every
// second on its own.
//
// While nothing needs a reading each second (nobody sees the page and
// nothing falls due), the clock can be paced: neither feeder wakes the
// page before the moment named, and the reading then hands over every
// second in between, as after a sleep.
import { EVENTS } from "../contract/contract";
import type { HostBridge } from "./host";
import { logFailure } from "./failures";

export const CLOCK_DRIVE_MS = 1000;
/** How long after a missed host tick was due the page's own timer steps in. */
export const HOST_TICK_GRACE_MS = 250;
export const TIMER_TICK_EVENT = EVENTS.timerTick;
/**
 * A reading this little behind the last one is a feeder running late (the
 * host's event queued behind the page's own timer), not the clock going
 * back: it is ignored. A bigger step back is the clock set back and only
 * moves the baseline.
 */
export const LATE_FEEDER_TOLERANCE_MS = 2000;

export class TickClock {
  private baselineMs: number | undefined;
  private carryMs = 0;
  private drive: ReturnType<typeof setTimeout> | undefined;
  private stopListening: (() => void) | undefined;
  private pacedUntilMs: number | null = null;

  /** `onSecond` receives the time, in ms since the epoch, that each second ended at. */
  constructor(
    private readonly host: HostBridge,
    private readonly now: () => number,
    private readonly onSecond: (atMs: number) => void,
  ) {}

  /** Starts both feeders; the first second ends one second from now. */
  start(): void {
    if (this.baselineMs === undefined) {
      this.baselineMs = this.now();
      this.carryMs = 0;
    }
    if (this.drive === undefined) this.driveIn(CLOCK_DRIVE_MS);
    if (this.stopListening) return;
    try {
      this.stopListening = this.host.listen<unknown>(TIMER_TICK_EVENT, (event) => {
        this.feed(event.payload);
        this.driveIn(CLOCK_DRIVE_MS + HOST_TICK_GRACE_MS);
      });
    } catch (error) {
      logFailure("Failed to listen for timer ticks")(error);
    }
  }

  stop(): void {
    clearTimeout(this.drive);
    this.drive = undefined;
    this.stopListening?.();
    this.stopListening = undefined;
  }

  /**
   * No reading is needed before `untilMs` (ms since the epoch); null: one
   * each second again, the first at once. The host holds its ticks back
   * until then too.
   */
  pace(untilMs: number | null): void {
    if (untilMs === this.pacedUntilMs) return;
    this.pacedUntilMs = untilMs;
    this.host.invoke("pace_ticks", { untilMs }).catch(logFailure("Failed to pace the clock"));
    if (untilMs === null) this.feed();
    if (this.drive !== undefined) this.driveIn(this.untilNextReading());
  }

  private untilNextReading(): number {
    const paced = this.pacedUntilMs;
    return paced === null ? CLOCK_DRIVE_MS : Math.max(0, paced - this.now());
  }

  /** The page's own reading `ms` from now, and after that as the pace says, until put off again. */
  private driveIn(ms: number): void {
    clearTimeout(this.drive);
    this.drive = setTimeout(() => {
      this.feed();
      this.driveIn(this.untilNextReading());
    }, ms);
  }

  /** One reading: `nowMs` when it is a number, else the current time. */
  feed(nowMs?: unknown): void {
    const t = typeof nowMs === "number" && Number.isFinite(nowMs) ? nowMs : this.now();
    const previous = this.baselineMs;
    if (previous === undefined) {
      this.baselineMs = t;
      this.carryMs = 0;
      return;
    }
    if (t < previous && previous - t < LATE_FEEDER_TOLERANCE_MS) return;
    const elapsed = t - previous + this.carryMs;
    const seconds = Math.floor(elapsed / 1000);
    this.carryMs = elapsed - seconds * 1000;
    this.baselineMs = t;
    for (let k = 1; k <= seconds; k++) this.onSecond(previous + k * 1000);
  }
}
