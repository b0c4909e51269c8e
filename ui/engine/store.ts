// TaskStore owns the page's live state: it loads it once from the host,
// applies every change through taskReducer, saves 200 ms after the last of a
// burst of changes, and turns elapsed wall-clock time into "tick" actions.
import { invoke as hostInvoke, listen as hostListen, type HostEvent } from "./host";
import { isSavingAction, taskReducer } from "./reducer";
import { createInitialState } from "./state";
import { pageTimestamp } from "./time";
import type { AppState, TaskAction } from "./types";

export const SAVE_DELAY_MS = 200;
export const TIMER_TICK_EVENT = "timer-tick";

/** The host calls the store makes; the real bridge unless a test says otherwise. */
export interface HostBridge {
  invoke<T>(command: string, args?: Record<string, unknown>): Promise<T>;
  listen<T>(event: string, handler: (event: HostEvent<T>) => void): () => void;
}

export const realHost: HostBridge = { invoke: hostInvoke, listen: hostListen };

/** What views read: replaced as a whole on every change. */
export interface StoreSnapshot {
  state: AppState;
  hydrated: boolean;
}

export class TaskStore {
  private snapshot: StoreSnapshot;
  private readonly listeners = new Set<() => void>();
  private saveRequested = false;
  private saveTimer: ReturnType<typeof setTimeout> | undefined;
  private lastActionType: string = "hydrate";
  private lastCounters = { totalCompleted: 0, todayCompleted: 0 };
  private tickBaselineMs: number | undefined;
  private tickCarryMs = 0;
  private stopListening: (() => void) | undefined;
  private tornDown = false;

  constructor(
    private readonly host: HostBridge = realHost,
    private readonly clock: () => number = Date.now,
  ) {
    this.snapshot = { state: createInitialState("0.0.0", pageTimestamp(clock())), hydrated: false };
  }

  get state(): AppState {
    return this.snapshot.state;
  }

  get hydrated(): boolean {
    return this.snapshot.hydrated;
  }

  /** For useSyncExternalStore: calls `listener` after every change. */
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): StoreSnapshot => this.snapshot;

  /** Loads the stored state once; the store is usable before it settles. */
  start(): void {
    this.host.invoke<AppState>("load_state").then(
      (loaded) => {
        if (this.tornDown) return;
        this.apply({ type: "hydrate", payload: loaded }, true);
      },
      (error: unknown) => {
        if (this.tornDown) return;
        console.error("Failed to load state", error);
        this.markHydrated();
      },
    );
  }

  /** Drops the pending save and the host subscription; later replies are ignored. */
  teardown(): void {
    this.tornDown = true;
    clearTimeout(this.saveTimer);
    this.saveTimer = undefined;
    this.stopListening?.();
    this.stopListening = undefined;
  }

  addTask(title: string, seconds?: number): void {
    this.dispatch({ type: "addTask", payload: { title, seconds, now: this.now() } });
  }

  completeActiveTask(): void {
    this.dispatch({ type: "manualComplete", now: this.now() });
  }

  addTime(taskId: string, seconds: number): void {
    this.dispatch({ type: "addTime", payload: { taskId, seconds, now: this.now() } });
  }

  updateTask(taskId: string, title: string, seconds?: number): void {
    this.dispatch({ type: "updateTask", payload: { taskId, title, seconds, now: this.now() } });
  }

  deleteTask(taskId: string): void {
    this.dispatch({ type: "deleteTask", payload: { taskId, now: this.now() } });
  }

  deleteTasks(taskIds: readonly string[]): void {
    const now = this.now();
    for (const taskId of taskIds) this.dispatch({ type: "deleteTask", payload: { taskId, now } });
  }

  reorderTasks(orderedTaskIds: string[]): void {
    this.dispatch({ type: "reorderTasks", payload: { orderedTaskIds, now: this.now() } });
  }

  pauseTask(taskId: string): void {
    this.dispatch({ type: "pauseTask", payload: { taskId, now: this.now() } });
  }

  resumeTask(taskId: string): void {
    this.dispatch({ type: "resumeTask", payload: { taskId, now: this.now() } });
  }

  /** Pins or unpins the window; the preference follows even if that fails. */
  async setAlwaysOnTop(enabled: boolean): Promise<void> {
    try {
      await this.host.invoke("set_always_on_top", { enabled });
    } catch (error) {
      console.error("Failed to set always on top", error);
    }
    if (this.tornDown) return;
    this.dispatch({ type: "setAlwaysOnTop", payload: { value: enabled } });
  }

  /**
   * Turns the wall-clock time since the previous call into whole "tick"
   * actions, each stamped one second after the one before, carrying the
   * remainder. `nowMs` defaults to the current time.
   */
  dispatchTick(nowMs?: unknown): void {
    const t = typeof nowMs === "number" && Number.isFinite(nowMs) ? nowMs : this.clock();
    const previous = this.tickBaselineMs;
    if (previous === undefined) {
      this.tickBaselineMs = t;
      this.tickCarryMs = 0;
      return;
    }
    const elapsed = t - previous + this.tickCarryMs;
    const ticks = Math.floor(elapsed / 1000);
    this.tickCarryMs = elapsed - ticks * 1000;
    this.tickBaselineMs = t;
    for (let k = 1; k <= ticks; k++) {
      this.lastActionType = "tick";
      this.apply({ type: "tick", now: pageTimestamp(previous + k * 1000) });
    }
  }

  private now(): string {
    return pageTimestamp(this.clock());
  }

  private dispatch(action: TaskAction): void {
    this.lastActionType = action.type;
    if (isSavingAction(action.type)) this.saveRequested = true;
    this.apply(action);
  }

  private apply(action: TaskAction, hydrating = false): void {
    const before = this.snapshot.state;
    const next = taskReducer(before, action);
    if (next === before && !hydrating) return;

    const { totalCompleted, todayCompleted } = next.stats;
    if (
      totalCompleted !== this.lastCounters.totalCompleted ||
      todayCompleted !== this.lastCounters.todayCompleted
    ) {
      if (this.lastActionType === "tick") this.saveRequested = true;
      this.lastCounters = { totalCompleted, todayCompleted };
    }

    this.snapshot = { state: next, hydrated: this.snapshot.hydrated || hydrating };
    if (hydrating) this.startClock();
    if (this.snapshot.hydrated && this.saveRequested) this.armSave();
    this.publish();
  }

  private markHydrated(): void {
    this.snapshot = { ...this.snapshot, hydrated: true };
    this.startClock();
    if (this.saveRequested) this.armSave();
    this.publish();
  }

  private startClock(): void {
    if (this.tickBaselineMs === undefined) {
      this.tickBaselineMs = this.clock();
      this.tickCarryMs = 0;
    }
    try {
      this.stopListening = this.host.listen<unknown>(TIMER_TICK_EVENT, (event) =>
        this.dispatchTick(event.payload),
      );
    } catch (error) {
      console.error("Failed to listen for timer ticks", error);
    }
  }

  private armSave(): void {
    clearTimeout(this.saveTimer);
    this.saveTimer = setTimeout(() => this.save(), SAVE_DELAY_MS);
  }

  private save(): void {
    this.saveTimer = undefined;
    this.saveRequested = false;
    this.host.invoke<AppState>("save_state", { state: this.snapshot.state }).then(
      (saved) => {
        if (this.tornDown) return;
        this.apply({
          type: "syncMeta",
          payload: { lastSavedAt: saved.meta.lastSavedAt, appVersion: saved.meta.appVersion },
        });
      },
      (error: unknown) => console.error("Failed to save state", error),
    );
  }

  private publish(): void {
    for (const listener of this.listeners) listener();
  }
}
