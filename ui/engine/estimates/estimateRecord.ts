// The page's memory of the user's record: the last 90 days of History,
// read once at start and then kept up with the entries the page writes,
// the calibration drawn from them, and the queue's forecast, worked out
// again when the open tasks change and otherwise at most once a minute
// (never each second: the clock's ticks alone reuse it).
import type { HistoryEntry, HistoryEvent } from "../history";
import type { HostBridge } from "../host";
import { isOpen } from "../state";
import type { Task } from "../types";
import { logFailure } from "../failures";
import { type Calibration, NO_CALIBRATION, calibrate, calibrationSince } from "./calibration";
import { type QueueForecast, forecastQueue } from "./forecast";

export const FORECAST_REFRESH_MS = 60_000;
// The furthest end a forecast names: a record of absurd overruns (a task of
// a second that took a year) must not name a time no clock can show.
const FURTHEST_END_MS = 10 * 365 * 86_400_000;

export interface TimedForecast extends QueueForecast {
  /** When it was worked out, and the ends it gives (ms since the epoch). */
  atMs: number;
  likelyEndMs: number;
  lateEndMs: number;
}

/** Where the entries come from: the store. */
export interface HistorySource {
  readHistory(reader: (entries: readonly HistoryEntry[]) => void): () => void;
}

export class EstimateRecord {
  private events: HistoryEvent[] = [];
  private calibrated: Calibration = NO_CALIBRATION;
  private calibratedDay = "";
  private version = 0;
  private cached: { key: string; forecast: TimedForecast | null } | null = null;
  private readonly listeners = new Set<() => void>();
  private stopReading: (() => void) | undefined;

  constructor(
    private readonly host: HostBridge,
    private readonly source: HistorySource,
    private readonly now: () => number = Date.now,
  ) {}

  /**
   * Reads the record. Entries made meanwhile are kept after it, but for
   * those the read already found (written before it reached the file).
   */
  start(): void {
    this.stopReading = this.source.readHistory((entries) => this.add(entries));
    this.host.invoke("load_history", { since: calibrationSince(new Date(this.now())) }).then((loaded) => {
      const found = new Set(loaded.events.map(sameEntry));
      this.events = [...loaded.events, ...this.events.filter((event) => !found.has(sameEntry(event)))];
      this.changed();
    }, logFailure("Failed to read the history"));
  }

  stop(): void {
    this.stopReading?.();
    this.stopReading = undefined;
  }

  /** Calls `listener` when the calibration changes; returns how to stop. */
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Changes with each new calibration: for useSyncExternalStore. */
  getVersion = (): number => this.version;

  get calibration(): Calibration {
    const day = new Date(this.now()).toDateString();
    if (day !== this.calibratedDay) {
      this.calibratedDay = day;
      this.calibrated = calibrate(this.events, new Date(this.now()));
    }
    return this.calibrated;
  }

  /** The open tasks' forecast: null while none has a time. */
  forecast(tasks: readonly Task[]): TimedForecast | null {
    const nowMs = this.now();
    const key = `${this.version}|${openTasksKey(tasks)}`;
    const cached = this.cached;
    if (
      cached?.key === key &&
      (cached.forecast === null || nowMs - cached.forecast.atMs < FORECAST_REFRESH_MS)
    ) {
      return cached.forecast;
    }
    const forecast = forecastQueue(tasks, this.calibration);
    this.cached = {
      key,
      forecast: forecast && {
        ...forecast,
        atMs: nowMs,
        likelyEndMs: nowMs + Math.min(forecast.likelySeconds * 1000, FURTHEST_END_MS),
        lateEndMs: nowMs + Math.min(forecast.lateSeconds * 1000, FURTHEST_END_MS),
      },
    };
    return this.cached.forecast;
  }

  private add(entries: readonly HistoryEntry[]): void {
    const at = new Date(this.now()).toISOString();
    this.events.push(...entries.map((entry) => ({ ...entry, at })));
    const bookkeeping = new Set(["time_added", "deleted", "restored"]);
    if (entries.some((entry) => !bookkeeping.has(entry.kind))) this.changed();
  }

  private changed(): void {
    this.version++;
    this.calibratedDay = "";
    for (const listener of this.listeners) listener();
  }
}

function sameEntry(event: HistoryEntry): string {
  return `${event.taskId}|${event.kind}|${event.usedSeconds}|${event.budgetSeconds}`;
}

/** What the forecast depends on besides the clock: the open tasks, their budgets, whether they count. */
function openTasksKey(tasks: readonly Task[]): string {
  let key = "";
  for (const task of tasks) {
    if (!isOpen(task)) continue;
    key += `${task.id}:${task.timeAssignedSeconds ?? "-"}:${task.isPaused ? "p" : ""}:${task.history.length};`;
  }
  return key;
}
