// Alerts: what the desktop is told when a timebox ends. The page owns the
// countdown, so it notices the moment and tells the host, which shows the
// notification and plays the sound as the user's settings allow. A catch-up
// after the machine slept strikes several tasks in one burst of ticks; they
// make one alert.
import { EVENTS } from "../contract/contract";
import type { HostBridge } from "./host";
import { isOpen, selectActiveTask } from "./state";
import type { AppliedChange, ChangeObserver } from "./store";
import type { AppState, Task } from "./types";
import { logFailure } from "./failures";

export const ALERT_ACTION_EVENT = EVENTS.alertAction;
/** Seconds left on the active task when the heads-up is due. */
export const HEADS_UP_SECONDS = 60;

export interface AlertRequest {
  kind: "time-up" | "heads-up";
  taskId: string;
  title: string;
  /** Tasks the burst struck. */
  count: number;
  /** The task active now, if any. */
  next: string | null;
}

/**
 * The alert due after a burst of changes that led from `before` to `after`
 * and in which the clock struck `struck`, or null: struck tasks make a
 * "time-up"; else the active task's countdown reaching its last minute
 * makes a "heads-up".
 */
export function alertAfter(before: AppState, after: AppState, struck: readonly Task[]): AlertRequest | null {
  const next = selectActiveTask(after);
  const last = struck[struck.length - 1];
  if (last !== undefined) {
    return {
      kind: "time-up",
      taskId: last.id,
      title: last.title,
      count: struck.length,
      next: next?.title ?? null,
    };
  }
  const earlier = selectActiveTask(before);
  if (
    next !== undefined &&
    earlier?.id === next.id &&
    !next.isPaused &&
    typeof next.remainingSeconds === "number" &&
    typeof earlier.remainingSeconds === "number" &&
    earlier.remainingSeconds > HEADS_UP_SECONDS &&
    next.remainingSeconds <= HEADS_UP_SECONDS &&
    next.remainingSeconds > 0
  ) {
    const position = after.tasks.indexOf(next);
    const following = after.tasks.find((t, i) => i > position && isOpen(t));
    return { kind: "heads-up", taskId: next.id, title: next.title, count: 1, next: following?.title ?? null };
  }
  return null;
}

/**
 * Whether the alert on show no longer says what is so: its task, run out,
 * was given more time (open again); the task it names as next is not the
 * active one; or the task whose last minute it announced is no longer
 * counting down in that minute.
 */
export function alertIsStale(alert: AlertRequest, state: AppState): boolean {
  const active = selectActiveTask(state);
  if (alert.kind === "time-up") {
    const task = state.tasks.find((candidate) => candidate.id === alert.taskId);
    return (task !== undefined && isOpen(task)) || (active?.title ?? null) !== alert.next;
  }
  return (
    active?.id !== alert.taskId ||
    typeof active.remainingSeconds !== "number" ||
    active.remainingSeconds > HEADS_UP_SECONDS
  );
}

export interface AlertSource {
  observe(observer: ChangeObserver): () => void;
  addTime(taskId: string, seconds: number): void;
}

/**
 * Watches the store's changes: a burst of them (they come synchronously, so
 * one microtask later the burst is over) makes at most one alert, from the
 * strikes the changes report. The notification's "+5 min" comes back as an
 * "alert-action" event and goes through the ordinary add-time rule.
 */
export class AlertWatcher {
  private burst: { before: AppState; after: AppState; struck: Task[] } | null = null;
  /** The alert the desktop may still show. */
  private shown: AlertRequest | null = null;
  private readonly stops: (() => void)[] = [];

  constructor(
    private readonly store: AlertSource,
    private readonly host: HostBridge,
  ) {}

  start(): void {
    this.stops.push(this.store.observe((change) => this.record(change)));
    try {
      this.stops.push(
        this.host.listen<{ action?: unknown; taskId?: unknown; seconds?: unknown }>(
          ALERT_ACTION_EVENT,
          (event) => {
            const { action, taskId, seconds } = event.payload ?? {};
            if (
              action === "add-time" &&
              typeof taskId === "string" &&
              typeof seconds === "number" &&
              seconds > 0
            ) {
              this.store.addTime(taskId, seconds);
            }
          },
        ),
      );
    } catch (error) {
      logFailure("Failed to listen for alert actions")(error);
    }
  }

  stop(): void {
    for (const stop of this.stops.splice(0)) stop();
  }

  private record({ outcome, before, after }: AppliedChange): void {
    if (this.burst) {
      this.burst.after = after;
      this.burst.struck.push(...outcome.struck);
      return;
    }
    this.burst = { before, after, struck: [...outcome.struck] };
    queueMicrotask(() => this.send());
  }

  private send(): void {
    const burst = this.burst;
    this.burst = null;
    if (!burst) return;
    const alert = alertAfter(burst.before, burst.after, burst.struck);
    if (alert === null) {
      if (this.shown !== null && alertIsStale(this.shown, burst.after)) {
        this.shown = null;
        this.host.invoke("withdraw_alert").catch(logFailure("Failed to withdraw an alert"));
      }
      return;
    }
    this.shown = alert;
    this.host.invoke("show_alert", { ...alert }).catch(logFailure("Failed to show an alert"));
  }
}
