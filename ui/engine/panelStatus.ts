// What a panel shows of the program (`quorvelle status`, its follow mode and
// the bar formats): the status line, its fields, the clock as the window
// shows it and the task's budget, in one object that the host passes on
// as it is. While someone follows, every change is pushed to the host.
import { EVENTS } from "../contract/contract";
import type { HostBridge } from "./host";
import { isOpen, selectActiveTask } from "./state";
import { clockText, secondsLeft } from "./taskTime";
import type { AppState } from "./types";
import { t } from "../i18n/translate";
import { logFailure } from "./failures";
import type { TimedForecast } from "./estimates/estimateRecord";
import { forecastText, statusForecast } from "./estimates/forecastText";

export const STATUS_WATCH_EVENT = EVENTS.statusWatch;

/** "Write the report 24:13", with " (paused)" and " (away)"; "No active task". */
export function statusLine(state: AppState, away = false): string {
  const task = selectActiveTask(state);
  const awayText = away ? t("status.away") : "";
  if (!task) return t("commands.noActiveTask") + awayText;
  const time = task.remainingSeconds ?? task.timeAssignedSeconds;
  const parts = [task.title];
  if (typeof time === "number") parts.push(clockText(task));
  return parts.join(" ") + (task.isPaused ? t("status.paused") : "") + awayText;
}

/** The fields of `status --json`; "forecast" only while an open task has a time. */
export function statusObject(state: AppState, away = false, forecast: TimedForecast | null = null) {
  const task = selectActiveTask(state);
  const timed = task !== undefined && typeof (task.remainingSeconds ?? task.timeAssignedSeconds) === "number";
  return {
    title: task?.title ?? null,
    remainingSeconds: task !== undefined && timed ? secondsLeft(task) : null,
    paused: task?.isPaused === true,
    away,
    score: state.score,
    tasksLeft: state.tasks.filter(isOpen).length,
    ...(forecast && { forecast: statusForecast(forecast) }),
  };
}

export interface PanelStatus {
  line: string;
  status: ReturnType<typeof statusObject>;
  /** "24:13", as the window shows it; null without an active task. */
  clock: string | null;
  /** The active task's whole budget in seconds, null when it has none. */
  budgetSeconds: number | null;
  /** The active task's id: what the tray's menu acts on. */
  taskId: string | null;
  /** "All 6 done around 17:40 (…)", for a bar's tooltip; null without a forecast. */
  forecast: string | null;
  /**
   * When the page worked it out, in milliseconds: later with each status,
   * a page loaded again included, so that a follower drops one that took a
   * slower way to it and arrived after a newer one.
   */
  at: number;
}

/** The page's clock for `at`: its load time plus a monotonic count, never going back while it runs. */
export function statusStamp(): number {
  return performance.timeOrigin + performance.now();
}

export function panelStatus(
  state: AppState,
  away: boolean,
  forecast: TimedForecast | null = null,
  at: number = statusStamp(),
): PanelStatus {
  const task = selectActiveTask(state);
  return {
    line: statusLine(state, away),
    status: statusObject(state, away, forecast),
    clock: task ? clockText(task) : null,
    budgetSeconds: task?.timeAssignedSeconds ?? null,
    taskId: task?.id ?? null,
    forecast: forecast && forecastText(forecast),
    at,
  };
}

export interface StatusSource {
  readonly state: AppState;
  readonly away: boolean;
  /** The queue's forecast, worked out at most once a minute between changes. */
  readonly forecast: TimedForecast | null;
  /** Calls `listener` after every change; returns how to stop. */
  subscribe(listener: () => void): () => void;
}

/**
 * Pushes the panel status to the host while the host says someone follows
 * it ({on: true} on the status-watch event), each time it reads
 * differently: each second while a task counts down, at once on any other
 * change. Nothing is computed while nobody follows.
 */
export class StatusFeed {
  private stopWatching: (() => void) | undefined;
  private lastSent = "";

  constructor(
    private readonly host: HostBridge,
    private readonly source: StatusSource,
  ) {}

  watch(on: boolean): void {
    this.stopWatching?.();
    this.stopWatching = undefined;
    this.lastSent = "";
    if (!on) return;
    this.stopWatching = this.source.subscribe(() => this.push());
    this.push();
  }

  stop(): void {
    this.watch(false);
  }

  private push(): void {
    const status = panelStatus(this.source.state, this.source.away, this.source.forecast);
    // Sent again only when it reads differently, whenever it was worked out.
    const text = JSON.stringify({ ...status, at: 0 });
    if (text === this.lastSent) return;
    this.lastSent = text;
    this.host.invoke("publish_status", { status }).catch(logFailure("Failed to publish the status"));
  }
}
