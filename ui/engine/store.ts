// TaskStore owns the page's live state: it loads it once from the host,
// applies every change through taskReducer, and hands saving to Autosave
// and the countdown's seconds to TickClock. Views read its snapshot and
// change the state only through its operations.
//
// The history entries of a change are written after the save that holds
// the change has returned, never before: after a crash the log may lack the
// last change the state file has, but never records one it doesn't have
// (a task completed twice).
import { EVENTS } from "../contract/contract";
import { Autosave, changeNeedsSave } from "./autosave";
import { type AwayReport, AwayWatch } from "./away";
import { TickClock } from "./clock";
import { onlyTheClockMoved } from "./clockOnly";
import { FORECAST_REFRESH_MS } from "./estimates/estimateRecord";
import { type HistoryEntry, historyEntriesFor, writeHistory } from "./history";
import { type HostBridge, realHost } from "./host";
import type { EventName } from "../contract/calls";
import type { ParsedTask } from "./importText";
import { fitsInStateFile } from "./limits";
import type { ChangeOutcome } from "./outcome";
import { applyAction, taskReducer } from "./reducer";
import { createInitialState } from "./state";
import { pageTimestamp } from "./time";
import type { AppState, AwayCount, RemovedTask, Stats, TaskAction } from "./types";
import { logFailure } from "./failures";

export type { HostBridge } from "./host";

export const STATE_FILE_KEPT_EVENT = EVENTS.stateFileKept;
export const WINDOW_COVERED_EVENT = EVENTS.windowCovered;
/**
 * How often the views are drawn again, at least, while only the clock
 * moves: as often as the forecast, the one thing they show that moves by
 * the minute, is worked out again.
 */
export const VIEWS_AT_LEAST_EVERY_MS = FORECAST_REFRESH_MS;

/** One change applied to the loaded state: the action, what it did, the states around it. */
export interface AppliedChange {
  action: TaskAction;
  outcome: ChangeOutcome;
  before: AppState;
  after: AppState;
}

export type ChangeObserver = (change: AppliedChange) => void;

/** A damaged state file the host moved aside instead of overwriting it. */
export interface KeptFile {
  path: string;
  /** Where the tasks in use came from instead. */
  from: "backup" | "empty";
}

/** What views read: replaced as a whole on every change. */
export interface StoreSnapshot {
  state: AppState;
  /** The stored state has arrived; the clock runs and changes are saved. */
  hydrated: boolean;
  /** Why the stored state couldn't be loaded; nothing is saved meanwhile. */
  loadFailure: string | null;
  /** Why the latest save failed, until a save succeeds. */
  saveFailure: string | null;
  /** Said once, until the user dismisses it. */
  keptFile: KeptFile | null;
  /** The user is away (asleep, locked, idle) now. */
  away: boolean;
  /** What an absence cost, until the user answers (or changes the queue). */
  awayReport: AwayReport | null;
}

export class TaskStore {
  private snapshot: StoreSnapshot;
  private readonly listeners = new Set<() => void>();
  private readonly viewListeners = new Set<() => void>();
  // When the views' listeners were last called.
  private viewsToldAtMs = Number.NEGATIVE_INFINITY;
  private readonly observers = new Set<ChangeObserver>();
  private readonly historyReaders = new Set<(entries: readonly HistoryEntry[]) => void>();
  private beforeSaving: (() => Promise<void>) | null = null;
  private readonly autosave: Autosave;
  private readonly clock: TickClock;
  private readonly awayWatch: AwayWatch;
  private tornDown = false;
  private stopListening: (() => void)[] = [];
  // Other windows hide all of the window, as the host last said.
  private covered = false;
  // History entries of changes not yet saved.
  private unsavedHistory: HistoryEntry[] = [];

  constructor(
    private readonly host: HostBridge = realHost,
    private readonly now: () => number = Date.now,
    private readonly newId: () => string = () => crypto.randomUUID(),
  ) {
    this.snapshot = {
      state: createInitialState("0.0.0", pageTimestamp(now())),
      hydrated: false,
      loadFailure: null,
      saveFailure: null,
      keptFile: null,
      away: false,
      awayReport: null,
    };
    this.autosave = new Autosave({
      latest: () => this.snapshot.state,
      save: (state) => this.saveWithHistory(state),
      saved: (stored) =>
        this.apply({
          type: "syncMeta",
          payload: { lastSavedAt: stored.meta.lastSavedAt, appVersion: stored.meta.appVersion },
        }),
      failed: (saveFailure) => {
        if (saveFailure === this.snapshot.saveFailure) return;
        this.snapshot = { ...this.snapshot, saveFailure };
        this.publish();
      },
    });
    this.clock = new TickClock(host, now, (atMs) => {
      this.apply({ type: "tick", now: pageTimestamp(atMs) });
      this.awayWatch.checkIdle();
    });
    const current = () => this.snapshot.state;
    this.awayWatch = new AwayWatch(
      {
        get state() {
          return current();
        },
        catchUp: () => this.clock.feed(),
        giveTimeBack: (counts: AwayCount[], statsWhenLeft: Stats, away) =>
          this.apply({
            type: "giveTimeBack",
            payload: { counts, statsWhenLeft, now: this.timestamp(), away },
          }),
        pauseTask: (taskId) => this.apply({ type: "pauseTask", payload: { taskId, now: this.timestamp() } }),
        resumeTask: (taskId) =>
          this.apply({ type: "resumeTask", payload: { taskId, now: this.timestamp() } }),
        saveNow: () => this.saveNow(),
        recordHistory: (entries) => {
          this.recordHistory(entries);
          this.autosave.request();
        },
        changed: () => {
          this.snapshot = { ...this.snapshot, away: this.awayWatch.away, awayReport: this.awayWatch.report };
          this.publish();
        },
      },
      host,
      now,
    );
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

  /**
   * Like `subscribe`, but a second of the clock that moved only the
   * counting task's time (see `onlyTheClockMoved`) calls `listener` at most
   * once a minute: the views around the running time need drawing again
   * only for what moves by the minute (the forecast's end), while the
   * elements that show the time follow every change through `subscribe`.
   */
  subscribeToViews = (listener: () => void): (() => void) => {
    this.viewListeners.add(listener);
    return () => this.viewListeners.delete(listener);
  };

  getSnapshot = (): StoreSnapshot => this.snapshot;

  /**
   * Nobody can see the window, though the page counts as shown: the screen
   * is locked, the machine asleep, or other windows hide all of it. The
   * views draw nothing then. Idle alone is not out of sight: someone
   * reading or watching without touching anything may be looking at it.
   */
  get outOfSight(): boolean {
    return this.covered || this.awayWatch.screenOff;
  }

  /**
   * Calls `observer` with every change applied to the loaded state (never
   * for the loading itself).
   */
  observe(observer: ChangeObserver): () => void {
    this.observers.add(observer);
    return () => this.observers.delete(observer);
  }

  /** Calls `reader` with the history entries of each change, as they are made (before they are written). */
  readHistory(reader: (entries: readonly HistoryEntry[]) => void): () => void {
    this.historyReaders.add(reader);
    return () => this.historyReaders.delete(reader);
  }

  /**
   * `write` runs before each save and must succeed first: what has to be on
   * disk before the state is (this device's sync records).
   */
  beforeSave(write: () => Promise<void>): void {
    this.beforeSaving = write;
  }

  /** Takes the queue, score and counters every device's records add up to; saved like any change. */
  adoptMerged(merged: Pick<AppState, "tasks" | "score" | "stats">): void {
    if (!this.snapshot.hydrated || this.tornDown) return;
    this.catchUp();
    this.apply({ type: "merged", payload: merged });
  }

  /** Loads the stored state once; the store is usable before it settles. */
  start(): void {
    const listen = <T>(event: EventName, why: string, heard: (payload: T) => void) => {
      try {
        this.stopListening.push(this.host.listen<T>(event, ({ payload }) => heard(payload)));
      } catch (error) {
        logFailure(why)(error);
      }
    };
    listen<KeptFile>(STATE_FILE_KEPT_EVENT, "Failed to listen for state file notices", (keptFile) => {
      this.snapshot = { ...this.snapshot, keptFile };
      this.publish();
    });
    const setCovered = (covered: boolean) => {
      if (covered === this.covered || this.tornDown) return;
      this.covered = covered;
      // Seen again: the views catch up at once.
      this.publish();
    };
    let heardCover = false;
    listen<{ covered?: unknown }>(
      WINDOW_COVERED_EVENT,
      "Failed to listen for the window's cover",
      (payload) => {
        heardCover = true;
        setCovered(payload?.covered === true);
      },
    );
    // A page loaded while the window is covered missed the event. The
    // answer is older than any event heard meanwhile, which then stands.
    this.host.invoke("window_covered").then((covered) => {
      if (!heardCover) setCovered(covered === true);
    }, logFailure("Failed to ask about the window's cover"));
    this.host.invoke("load_state").then(
      (loaded) => this.hydrate(loaded),
      (error: unknown) => {
        if (this.tornDown) return;
        logFailure("Failed to load state")(error);
        this.snapshot = { ...this.snapshot, loadFailure: String(error) };
        this.publish();
      },
    );
  }

  /**
   * After a failed load, the user's choice to go on with no tasks: the host
   * keeps the damaged files aside with the first save.
   */
  async startFresh(): Promise<void> {
    this.hydrate(await this.host.invoke("start_fresh"));
  }

  /** Saves a change still waiting and waits for it, at most 2 s: before the window closes. */
  flush(): Promise<void> {
    return this.autosave.flush();
  }

  /** Saves now; resolves once the state (and its history) is on disk, rejects with why not. */
  saveNow(): Promise<void> {
    return this.autosave.saveNow();
  }

  dismissKeptFile(): void {
    if (this.snapshot.keptFile === null) return;
    this.snapshot = { ...this.snapshot, keptFile: null };
    this.publish();
  }

  /** Drops the pending save and stops the clock; later replies are ignored. */
  teardown(): void {
    this.tornDown = true;
    for (const stop of this.stopListening.splice(0)) stop();
    this.autosave.stop();
    this.clock.stop();
    this.awayWatch.stop();
  }

  addTask(title: string, seconds?: number): void {
    this.applyUserChange({
      type: "addTask",
      payload: { id: this.newId(), title, seconds, now: this.timestamp() },
    });
  }

  /**
   * Appends the tasks as one change, with `ids` where given; nothing is
   * added, and false returned, when the task file would then grow past
   * what it may hold.
   */
  addTasks(tasks: readonly ParsedTask[], ids?: readonly string[]): boolean {
    const now = this.timestamp();
    const action: TaskAction = {
      type: "addTasks",
      payload: {
        tasks: tasks.map(({ title, seconds }, index) => ({
          id: ids?.[index] ?? this.newId(),
          title,
          seconds,
        })),
        now,
      },
    };
    const before = this.snapshot.state;
    const applied = applyAction(before, action);
    if (!fitsInStateFile(applied.state)) return false;
    this.awayWatch.queueChanged();
    this.commit({ action, outcome: applied.outcome, before, after: applied.state });
    return true;
  }

  completeActiveTask(): void {
    this.applyUserChange({ type: "manualComplete", now: this.timestamp() });
  }

  addTime(taskId: string, seconds: number): void {
    this.applyUserChange({ type: "addTime", payload: { taskId, seconds, now: this.timestamp() } });
  }

  updateTask(taskId: string, title: string, seconds?: number): void {
    this.applyUserChange({ type: "updateTask", payload: { taskId, title, seconds, now: this.timestamp() } });
  }

  deleteTask(taskId: string): RemovedTask[] {
    return this.deleteTasks([taskId]);
  }

  /**
   * One change, however many tasks: one save, one History write. Gives
   * back the tasks it took, as they were and where they stood, for an undo.
   */
  deleteTasks(taskIds: readonly string[]): RemovedTask[] {
    const gone = new Set(taskIds);
    const removed = this.snapshot.state.tasks.flatMap((task, index) =>
      gone.has(task.id) ? [{ task, index }] : [],
    );
    this.applyUserChange({ type: "deleteTasks", payload: { taskIds: [...taskIds], now: this.timestamp() } });
    return removed;
  }

  /** Undoes a delete: the tasks back where they stood (one more change, synced like any other). */
  restoreTasks(removed: readonly RemovedTask[]): void {
    this.applyUserChange({ type: "restoreTasks", payload: { tasks: removed, now: this.timestamp() } });
  }

  reorderTasks(orderedTaskIds: string[]): void {
    this.applyUserChange({ type: "reorderTasks", payload: { orderedTaskIds, now: this.timestamp() } });
  }

  pauseTask(taskId: string): void {
    this.applyUserChange({ type: "pauseTask", payload: { taskId, now: this.timestamp() } });
  }

  resumeTask(taskId: string): void {
    this.applyUserChange({ type: "resumeTask", payload: { taskId, now: this.timestamp() } });
  }

  /** The absence's report answered: the time the clock counted stays counted. */
  keepAwayTime(): void {
    this.awayWatch.keep();
  }

  /** The absence's report answered: the tasks get back what the clock counted meanwhile. */
  giveAwayTimeBack(): void {
    this.awayWatch.giveBack();
  }

  /** Resumes the task paused as the user left. */
  resumeAfterAway(): void {
    this.awayWatch.resume();
  }

  /** Pins or unpins the window; the preference follows even if that fails. */
  async setAlwaysOnTop(enabled: boolean): Promise<void> {
    try {
      await this.host.invoke("set_always_on_top", { enabled });
    } catch (error) {
      logFailure("Failed to set always on top")(error);
    }
    if (this.tornDown) return;
    this.apply({ type: "setAlwaysOnTop", payload: { value: enabled } });
  }

  /**
   * Turns the wall-clock time since the previous call into whole "tick"
   * actions, each stamped one second after the one before, carrying the
   * remainder. `nowMs` defaults to the current time.
   */
  dispatchTick(nowMs?: unknown): void {
    this.clock.feed(nowMs);
  }

  /** Brings the countdown up to now: after a pace, before anything reads or changes it. */
  catchUp(): void {
    if (this.snapshot.hydrated) this.clock.feed();
  }

  /** No clock reading needed before `untilMs` (nobody sees the page); null: each second again. */
  paceClock(untilMs: number | null): void {
    this.clock.pace(untilMs);
  }

  private timestamp(): string {
    return pageTimestamp(this.now());
  }

  private hydrate(loaded: AppState): void {
    if (this.tornDown) return;
    this.snapshot = {
      ...this.snapshot,
      state: taskReducer(this.snapshot.state, { type: "hydrate", payload: loaded }),
      hydrated: true,
      loadFailure: null,
    };
    this.clock.start();
    this.awayWatch.start();
    this.publish();
  }

  // A change the user made to the queue: on the clock as it is now (a
  // paced clock may be behind), and answering an open away report with
  // "keep it" first.
  private applyUserChange(action: TaskAction): void {
    this.catchUp();
    this.awayWatch.queueChanged();
    this.apply(action);
  }

  private apply(action: TaskAction): void {
    const before = this.snapshot.state;
    const applied = applyAction(before, action);
    if (applied.state === before) return;
    this.commit({ action, outcome: applied.outcome, before, after: applied.state });
  }

  private commit(change: AppliedChange): void {
    const { action, outcome } = change;
    this.snapshot = { ...this.snapshot, state: change.after };
    // Nothing is saved before the stored state has arrived: the placeholder
    // must never replace the user's file.
    if (this.snapshot.hydrated) {
      if (outcome.counted !== null) {
        const atMs = action.type === "tick" ? Date.parse(action.now) : this.now();
        this.awayWatch.secondCounted(atMs, outcome.counted, outcome.struck.length > 0);
      }
      this.recordHistory(historyEntriesFor(outcome));
      if (changeNeedsSave(action, outcome)) this.autosave.request();
      for (const observer of this.observers) observer(change);
    }
    this.publish(action.type === "tick" && onlyTheClockMoved(change.before, change.after));
  }

  private recordHistory(entries: readonly HistoryEntry[]): void {
    if (entries.length === 0) return;
    this.unsavedHistory.push(...entries);
    for (const reader of this.historyReaders) reader(entries);
  }

  // The entries taken here belong to changes that `state` holds.
  private async saveWithHistory(state: AppState): Promise<AppState> {
    const entries = this.unsavedHistory;
    this.unsavedHistory = [];
    let stored: AppState;
    try {
      await this.beforeSaving?.();
      stored = await this.host.invoke("save_state", { state });
    } catch (error) {
      this.unsavedHistory = [...entries, ...this.unsavedHistory];
      throw error;
    }
    if (entries.length > 0) await writeHistory(this.host, entries);
    return stored;
  }

  private publish(clockOnly = false): void {
    for (const listener of this.listeners) listener();
    const nowMs = this.now();
    if (clockOnly && nowMs - this.viewsToldAtMs < VIEWS_AT_LEAST_EVERY_MS) return;
    this.viewsToldAtMs = nowMs;
    for (const listener of this.viewListeners) listener();
  }
}
