// When and how the state reaches the host.
//
// The rule: a change is saved when its action is a saving action, or when
// it is a tick that completed a task (the clock struck it). A burst of
// changes is saved once, 200 ms after the last of them, but no later than
// 1 s after its first: a steady stream of changes can't hold the file back.
// At most one save is in flight: a change made meanwhile is sent when it
// returns, so an older document never lands after a newer one. A failed
// save is retried with the newest state every 5 s until one succeeds;
// meanwhile the failure is reported, and cleared by the next success.
// `saveNow` is for what must be on disk before it is acknowledged (a
// command line's change): it sends at once and tells how that save went.
import type { ChangeOutcome } from "./outcome";
import type { AppState, TaskAction, TaskActionType } from "./types";
import { TIMINGS } from "../contract/contract";
import { logFailure } from "./failures";

export const SAVE_DELAY_MS = 200;
export const SAVE_RETRY_MS = 5000;
/** The longest a burst of changes waits for its save. */
export const SAVE_MAX_WAIT_MS = 1000;
/** How long closing the window waits for the last save. */
export const FLUSH_LIMIT_MS = TIMINGS.pageFlushMs;

const NON_SAVING: ReadonlySet<TaskActionType> = new Set(["tick", "countTime", "hydrate", "syncMeta"]);

/** Whether an action of this type leads to a save. */
export function isSavingAction(type: string): boolean {
  return !NON_SAVING.has(type as TaskActionType);
}

/** Whether `action`, which did `outcome`, must be saved. */
export function changeNeedsSave(action: TaskAction, outcome: ChangeOutcome): boolean {
  return isSavingAction(action.type) || outcome.struck.length > 0;
}

export interface AutosaveTarget {
  /** The state to save: read when a save starts, never when it was requested. */
  latest(): AppState;
  /** Sends one save; resolves with the stored copy or rejects with the host's text. */
  save(state: AppState): Promise<AppState>;
  saved(stored: AppState): void;
  /** The failure text of the latest save, or null once a save succeeded. */
  failed(failure: string | null): void;
}

interface Waiter {
  resolve(): void;
  reject(failure: string): void;
}

export class Autosave {
  private pending = false;
  private inFlight: Promise<void> | undefined;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private stopped = false;
  // The latest save failed: a flush stops waiting instead of retrying.
  private failedOnce = false;
  // When the oldest change not yet sent must be sent by.
  private deadline: number | undefined;
  // Waiting for the next save to be sent, and for the one in flight.
  private waiting: Waiter[] = [];
  private riding: Waiter[] = [];

  constructor(private readonly target: AutosaveTarget) {}

  /** A change to save: the save follows 200 ms after the last request, 1 s after the first at most. */
  request(): void {
    if (this.stopped) return;
    this.pending = true;
    const now = Date.now();
    this.deadline ??= now + SAVE_MAX_WAIT_MS;
    this.arm(Math.max(0, Math.min(SAVE_DELAY_MS, this.deadline - now)));
  }

  /**
   * Saves the current state now (right after a save in flight returns) and
   * resolves once that save succeeded; rejects with the failure text when it
   * failed, or when the autosave was stopped first.
   */
  saveNow(): Promise<void> {
    if (this.stopped) return Promise.reject("the page is closing");
    this.pending = true;
    const saved = new Promise<void>((resolve, reject) => this.waiting.push({ resolve, reject }));
    if (!this.inFlight) this.sendNow();
    return saved;
  }

  /**
   * Saves a pending change now and waits for it (and for a save already in
   * flight), at most `limitMs`. Resolves whether or not the save succeeded.
   */
  async flush(limitMs = FLUSH_LIMIT_MS): Promise<void> {
    clearTimeout(this.timer);
    this.timer = undefined;
    let limit: ReturnType<typeof setTimeout> | undefined;
    const deadline = new Promise<void>((resolve) => (limit = setTimeout(resolve, limitMs)));
    const drained = (async () => {
      while (!this.stopped && (this.inFlight || this.pending)) {
        if (this.inFlight) await this.inFlight;
        else this.send();
        if (this.failedOnce) return;
      }
    })();
    await Promise.race([drained, deadline]);
    clearTimeout(limit);
  }

  /** Drops what is waiting; a reply still to come is ignored. */
  stop(): void {
    this.stopped = true;
    clearTimeout(this.timer);
    this.timer = undefined;
    for (const waiter of [...this.riding, ...this.waiting]) waiter.reject("the page is closing");
    this.riding = [];
    this.waiting = [];
  }

  private arm(delayMs: number): void {
    clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = undefined;
      if (!this.inFlight) this.send();
    }, delayMs);
  }

  private send(): void {
    this.pending = false;
    this.failedOnce = false;
    this.deadline = undefined;
    this.riding = this.waiting;
    this.waiting = [];
    this.inFlight = this.target.save(this.target.latest()).then(
      (stored) => {
        this.inFlight = undefined;
        if (this.stopped) return;
        this.target.saved(stored);
        this.target.failed(null);
        this.settle((waiter) => waiter.resolve());
        if (this.pending && (!this.timer || this.waiting.length > 0)) this.sendNow();
      },
      (error: unknown) => {
        this.inFlight = undefined;
        if (this.stopped) return;
        logFailure("Failed to save state")(error);
        const failure = typeof error === "string" ? error : String(error);
        this.failedOnce = true;
        this.pending = true;
        this.target.failed(failure);
        this.settle((waiter) => waiter.reject(failure));
        if (this.waiting.length > 0) this.sendNow();
        else if (!this.timer) this.arm(SAVE_RETRY_MS);
      },
    );
  }

  // A save asked for now goes ahead of the timer's.
  private sendNow(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    this.send();
  }

  private settle(each: (waiter: Waiter) => void): void {
    const riding = this.riding;
    this.riding = [];
    for (const waiter of riding) each(waiter);
  }
}
