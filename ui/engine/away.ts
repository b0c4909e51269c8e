// Time away: the host says when the machine sleeps, the screen locks, the
// user stops touching the desktop or the clock is set forward; this turns
// those into absences and settles what the clock did meanwhile. With the
// "keep counting" setting the countdown runs on, and on return a report
// says what the absence cost and offers the time back; with "pause" the
// active task is paused as the user leaves (the seconds since their last
// input given back) and the report offers to resume it.
import { EVENTS } from "../contract/contract";
import { type AwayCause, type AwayReport, awayHistoryEntry, countedSeconds, joinReports } from "./awayReport";
import { CountedTime } from "./countedTime";
import type { HistoryEntry } from "./history";
import type { HostBridge } from "./host";
import { DEFAULT_SETTINGS, type Settings, loadSettings } from "./settings";
import { selectActiveTask } from "./state";
import type { AppState, AwayCount, Stats, Task } from "./types";
import { logFailure } from "./failures";

export const AWAY_EVENT = EVENTS.away;

export type { AwayCause, AwayReport } from "./awayReport";

/**
 * What the host tells: a cause of absence that began or ended at `at`
 * (for idle, the last input), or, for "clock", a step forward from
 * `from` to `until`. Times in ms since the epoch.
 */
export type AwayEvent =
  | { cause: "sleep" | "lock" | "idle"; began: boolean; at: number }
  | { cause: "clock"; from: number; until: number };

/** What the watch acts through: the store's state and its operations. */
export interface AwayTarget {
  readonly state: AppState;
  /** Counts every second that has passed, so that an absence's seconds are all in. */
  catchUp(): void;
  /** `away`: the absence the counts were counted in. */
  giveTimeBack(counts: AwayCount[], statsWhenLeft: Stats, away: { fromMs: number; untilMs: number }): void;
  pauseTask(taskId: string): void;
  resumeTask(taskId: string): void;
  saveNow(): Promise<void>;
  recordHistory(entries: HistoryEntry[]): void;
  /** The report, or whether the user is away, changed. */
  changed(): void;
}

/** The task the clock is counting, if any. */
function countingTask(state: AppState): Task | undefined {
  const task = selectActiveTask(state);
  return task && !task.isPaused && typeof task.remainingSeconds === "number" && task.remainingSeconds > 0
    ? task
    : undefined;
}

// An absence going on: since when, why, and what was done as it began.
interface Leaving {
  fromMs: number;
  cause: AwayCause;
  pause: boolean;
  statsWhenLeft: Stats;
  taskId: string;
  title: string;
  pausedTaskId: string | null;
  givenAtStart: number;
}

export class AwayWatch {
  private readonly counted = new CountedTime(keepFor(DEFAULT_SETTINGS));
  private settings: Settings = DEFAULT_SETTINGS;
  // The causes going on, each since when.
  private readonly ongoing = new Map<AwayCause, number>();
  private idleSinceMs: number | null = null;
  private left: Leaving | null = null;
  private pending: AwayReport | null = null;
  private stopListening: (() => void) | undefined;
  private settingsRead: Promise<void> = Promise.resolve();
  // Counting the seconds that have passed runs checkIdle again from inside.
  private catchingUp = false;

  constructor(
    private readonly target: AwayTarget,
    private readonly host: HostBridge,
    private readonly now: () => number,
  ) {}

  get report(): AwayReport | null {
    return this.pending;
  }

  get away(): boolean {
    return this.left !== null;
  }

  /** The screen is locked or the machine asleep: nobody sees the window. */
  get screenOff(): boolean {
    return this.ongoing.has("sleep") || this.ongoing.has("lock");
  }

  /** Listens to the host and asks what is already going on (a screen locked at start). */
  start(): void {
    try {
      this.stopListening = this.host.listen<AwayEvent>(
        AWAY_EVENT,
        (event) => void this.onEvent(event.payload),
      );
    } catch (error) {
      logFailure("Failed to listen for time away")(error);
    }
    this.settingsRead = this.refreshSettings();
    this.host.invoke("current_away").then((current) => {
      for (const { cause, at } of current ?? []) {
        if (cause !== "clock") void this.onEvent({ cause, began: true, at });
      }
    }, logFailure("Failed to ask about time away"));
  }

  stop(): void {
    this.stopListening?.();
    this.stopListening = undefined;
  }

  /** The clock counted one second against `taskId`, stamped `atMs`. */
  secondCounted(atMs: number, taskId: string, struck: boolean): void {
    this.counted.record(atMs, taskId, struck, this.now());
  }

  /** Once a second: idle becomes an absence once it has lasted the threshold. */
  checkIdle(): void {
    if (this.idleSinceMs === null || this.left !== null || this.catchingUp) return;
    if (this.now() - this.idleSinceMs >= this.settings.awayAfterMinutes * 60_000) {
      this.ongoing.set("idle", this.idleSinceMs);
      this.begin(this.idleSinceMs, "idle");
    }
  }

  /** The user changed the queue: an open report is settled, the time kept. */
  queueChanged(): void {
    if (this.pending) this.settle(false);
  }

  keep(): void {
    if (this.pending) this.settle(false);
  }

  giveBack(): void {
    const report = this.pending;
    if (!report || report.pausedTaskId !== null) return;
    this.target.giveTimeBack(
      report.counts.map(({ title: _title, ...count }) => count),
      report.statsWhenLeft,
      { fromMs: report.fromMs, untilMs: Math.max(report.fromMs, report.untilMs) },
    );
    this.settle(true);
  }

  resume(): void {
    const report = this.pending;
    if (!report?.pausedTaskId) return;
    this.pending = null;
    this.target.resumeTask(report.pausedTaskId);
    this.target.changed();
  }

  private async refreshSettings(): Promise<void> {
    try {
      this.settings = { ...DEFAULT_SETTINGS, ...(await loadSettings(this.host)) };
      this.counted.setKeep(keepFor(this.settings));
    } catch (error) {
      logFailure("Failed to read the settings")(error);
    }
  }

  private async onEvent(event: AwayEvent): Promise<void> {
    if (event.cause === "clock") {
      this.clockStepped(event.from, event.until);
      return;
    }
    const { cause, began, at } = event;
    if (began && cause === "sleep") {
      // With the settings read at start: the machine waits for us only so long.
      await this.settingsRead;
      this.leaving(at, cause);
      this.target.saveNow().then(
        () => this.readyForSleep(),
        () => this.readyForSleep(),
      );
      return;
    }
    await this.refreshSettings();
    if (cause === "idle") {
      this.idleSinceMs = began ? at : null;
      if (began) this.checkIdle();
      else this.returned("idle", at);
      return;
    }
    if (began) this.leaving(at, cause);
    else this.returned(cause, at);
  }

  private readyForSleep(): void {
    this.host.invoke("ready_for_sleep").catch(logFailure("Failed to let the machine sleep"));
  }

  // Sleep or lock: away at once, and since the last input when already idle.
  private leaving(atMs: number, cause: AwayCause): void {
    this.ongoing.set(cause, atMs);
    if (this.left === null) this.begin(Math.min(atMs, this.idleSinceMs ?? atMs), cause);
  }

  // The absence ends when the last of its causes does.
  private returned(cause: AwayCause, atMs: number): void {
    this.ongoing.delete(cause);
    if (this.left !== null && this.ongoing.size === 0) this.end(atMs);
  }

  private catchUp(): void {
    this.catchingUp = true;
    try {
      this.target.catchUp();
    } finally {
      this.catchingUp = false;
    }
  }

  private begin(fromMs: number, cause: AwayCause): void {
    this.catchUp();
    const state = this.target.state;
    const active = countingTask(state);
    const left: Leaving = {
      fromMs,
      cause,
      pause: this.settings.pauseWhileAway,
      statsWhenLeft: state.stats,
      taskId: active?.id ?? "",
      title: active?.title ?? "",
      pausedTaskId: null,
      givenAtStart: 0,
    };
    if (left.pause) {
      // Paused as of the last input: what the clock counted since goes back.
      const untilMs = this.now();
      const counts = this.counted.between(fromMs, untilMs);
      if (counts.length > 0) this.target.giveTimeBack(counts, state.stats, { fromMs, untilMs });
      left.givenAtStart = countedSeconds(counts);
      const toPause = countingTask(this.target.state);
      if (toPause) {
        this.target.pauseTask(toPause.id);
        left.pausedTaskId = toPause.id;
      }
    } else {
      this.counted.begin(fromMs);
    }
    this.left = left;
    this.target.changed();
  }

  private end(untilMs: number): void {
    const left = this.left;
    if (left === null) return;
    this.catchUp();
    this.left = null;
    this.ongoing.clear();
    const counts = this.withTitles(this.counted.end(untilMs));
    const report: AwayReport = {
      fromMs: left.fromMs,
      untilMs,
      awayMs: Math.max(0, untilMs - left.fromMs),
      cause: left.cause,
      counts,
      pausedTaskId: null,
      statsWhenLeft: left.statsWhenLeft,
      taskId: left.taskId,
      title: left.title,
    };
    if (!left.pause) {
      this.offer(report);
      return;
    }
    this.writeAway(report, left.givenAtStart, left.givenAtStart > 0);
    const paused = left.pausedTaskId;
    if (paused !== null && this.target.state.tasks.some((task) => task.id === paused && task.isPaused)) {
      this.show({ ...report, counts: [], pausedTaskId: paused });
    } else {
      this.target.changed();
    }
  }

  // Set forward while the user was here: offered back like an absence.
  private clockStepped(fromMs: number, untilMs: number): void {
    if (this.left !== null) return; // inside an absence: counted with it
    this.catchUp();
    const active = countingTask(this.target.state);
    this.offer({
      fromMs,
      untilMs,
      awayMs: Math.max(0, untilMs - fromMs),
      cause: "clock",
      counts: this.withTitles(this.counted.between(fromMs, untilMs)),
      pausedTaskId: null,
      statsWhenLeft: this.target.state.stats,
      taskId: active?.id ?? "",
      title: active?.title ?? "",
    });
  }

  // Nothing counted: the absence goes to the history as it is. Else the
  // report, joined to one still unanswered (two sleeps in a row).
  private offer(report: AwayReport): void {
    const previous = this.pending?.pausedTaskId === null ? this.pending : null;
    if (report.counts.length === 0 && previous === null) {
      this.writeAway(report, 0, false);
      this.target.changed();
      return;
    }
    this.show(previous === null ? report : joinReports(previous, report));
  }

  private show(report: AwayReport): void {
    this.pending = report;
    this.target.changed();
  }

  private settle(givenBack: boolean): void {
    const report = this.pending;
    if (!report) return;
    this.pending = null;
    if (report.pausedTaskId === null) this.writeAway(report, countedSeconds(report.counts), givenBack);
    this.target.changed();
  }

  private writeAway(report: AwayReport, counted: number, givenBack: boolean): void {
    this.target.recordHistory([awayHistoryEntry(report, counted, givenBack)]);
  }

  private withTitles(counts: AwayCount[]): AwayReport["counts"] {
    const titles = new Map(this.target.state.tasks.map((task) => [task.id, task.title]));
    return counts.map((count) => ({ ...count, title: titles.get(count.taskId) ?? "" }));
  }
}

/** How long counted seconds are kept: longer than idle takes to become an absence. */
function keepFor(settings: Settings): number {
  return settings.awayAfterMinutes * 60_000 + 120_000;
}
