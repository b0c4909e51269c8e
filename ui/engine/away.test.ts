import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AwayEvent } from "./away";
import type { HistoryEntry } from "./history";
import type { HostBridge, HostEvent } from "./host";
import { DEFAULT_SETTINGS, type Settings } from "./settings";
import { TaskStore } from "./store";
import { stateWith, task, refuseUnknown } from "./testing";
import type { AppState, Task } from "./types";

const START = Date.UTC(2024, 4, 1, 10, 0, 0);
const MINUTE = 60_000;

class AwayHost implements HostBridge {
  calls: { command: string; args: Record<string, unknown> }[] = [];
  settings: Settings = DEFAULT_SETTINGS;
  current: { cause: string; at: number }[] = [];
  loaded: AppState = stateWith([]);
  private readonly handlers = new Map<string, (event: HostEvent<unknown>) => void>();

  async invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    refuseUnknown(command);
    this.calls.push({ command, args });
    if (command === "load_state") return structuredClone(this.loaded) as T;
    if (command === "load_settings") return { ...this.settings } as T;
    if (command === "current_away") return this.current as T;
    if (command === "save_state") return structuredClone(args.state) as T;
    return null as T;
  }

  listen<T>(event: string, handler: (event: HostEvent<T>) => void): () => void {
    this.handlers.set(event, handler as (event: HostEvent<unknown>) => void);
    return () => this.handlers.delete(event);
  }

  async send(payload: AwayEvent): Promise<void> {
    this.handlers.get("away")?.({ event: "away", payload } as HostEvent<unknown>);
    await vi.advanceTimersByTimeAsync(0);
  }

  history(): HistoryEntry[] {
    return this.calls
      .filter((call) => call.command === "append_history")
      .flatMap((call) => call.args.events as HistoryEntry[]);
  }

  commands(): string[] {
    return this.calls.map((call) => call.command);
  }
}

let host: AwayHost;
let store: TaskStore;

const timed = (id: string, seconds: number, fields: Partial<Task> = {}) =>
  task(id, { title: `Task ${id}`, timeAssignedSeconds: seconds, remainingSeconds: seconds, ...fields });

async function start(tasks: Task[], settings: Partial<Settings> = {}) {
  host.loaded = stateWith(tasks);
  host.settings = { ...DEFAULT_SETTINGS, ...settings };
  store.start();
  await vi.advanceTimersByTimeAsync(0);
}

/** The machine asleep for `ms`: no timer runs, the clock moves on. */
async function sleep(ms: number) {
  await host.send({ cause: "sleep", began: true, at: Date.now() });
  vi.setSystemTime(Date.now() + ms);
  await host.send({ cause: "sleep", began: false, at: Date.now() });
}

function times(state: AppState) {
  return state.tasks.map((t) => [t.id, t.status, t.remainingSeconds, t.isPaused ?? false]);
}

beforeEach(() => {
  vi.useFakeTimers({ now: START });
  vi.spyOn(console, "error").mockImplementation(() => {});
  host = new AwayHost();
  store = new TaskStore(host, () => Date.now());
});

afterEach(() => {
  store.teardown();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("keep counting", () => {
  it("reports what a sleep cost and gives it back as if the clock had stopped", async () => {
    await start([timed("a", 600), timed("b", 900), timed("c", 300)]);
    await vi.advanceTimersByTimeAsync(10_000);
    const before = times(store.state);
    await sleep(20 * MINUTE);
    expect(times(store.state)).toEqual([
      ["a", "struck", 0, false],
      ["b", "in_progress", 290, false],
      ["c", "pending", 300, false],
    ]);
    const report = store.getSnapshot().awayReport!;
    expect(report).toMatchObject({ cause: "sleep", awayMs: 20 * MINUTE, pausedTaskId: null });
    expect(report.counts).toEqual([
      { taskId: "a", title: "Task a", seconds: 590, struckOn: "2024-05-01" },
      { taskId: "b", title: "Task b", seconds: 610 },
    ]);
    expect(store.state.score).toBe(1);

    store.giveAwayTimeBack();
    expect(times(store.state)).toEqual(before);
    expect(store.state.score).toBe(0);
    expect(store.getSnapshot().awayReport).toBeNull();
    await vi.advanceTimersByTimeAsync(1000);
    expect(host.history().map((e) => [e.kind, e.taskId, e.usedSeconds, e.scoreChange])).toEqual([
      ["ran_out", "a", 600, 1],
      ["time_given_back", "a", 590, -1],
      ["time_given_back", "b", 610, 0],
      ["away", "a", 1200, 0],
    ]);
    expect(host.history()[3]).toMatchObject({
      cause: "sleep",
      givenBack: true,
      from: "2024-05-01T10:00:10.000Z",
      until: "2024-05-01T10:20:10.000Z",
    });
    // Let the machine sleep once the moment was saved.
    const commands = host.commands();
    expect(commands.indexOf("ready_for_sleep")).toBeGreaterThan(commands.indexOf("save_state"));
  });

  it("keeps the time when told to, or when the user changes the queue", async () => {
    await start([timed("a", 1800), timed("b", 60)]);
    await sleep(5 * MINUTE);
    const after = times(store.state);
    store.keepAwayTime();
    expect(times(store.state)).toEqual(after);
    await sleep(5 * MINUTE);
    store.updateTask("b", "Renamed", 60);
    expect(store.getSnapshot().awayReport).toBeNull();
    await vi.advanceTimersByTimeAsync(1000);
    expect(host.history().map((e) => [e.kind, e.givenBack])).toEqual([
      ["away", false],
      ["away", false],
    ]);
  });

  it("joins two sleeps in a row into one report", async () => {
    await start([timed("a", 1800)]);
    await sleep(5 * MINUTE);
    await sleep(7 * MINUTE);
    expect(store.getSnapshot().awayReport).toMatchObject({
      awayMs: 12 * MINUTE,
      counts: [{ taskId: "a", seconds: 720 }],
    });
  });

  it("writes an absence that cost nothing straight to the history", async () => {
    await start([timed("a", 60, { isPaused: true })]);
    await sleep(5 * MINUTE);
    expect(store.getSnapshot().awayReport).toBeNull();
    await vi.advanceTimersByTimeAsync(1000);
    expect(host.history()).toMatchObject([{ kind: "away", usedSeconds: 0, taskId: "" }]);
  });

  it("offers back the seconds of a clock set forward", async () => {
    await start([timed("a", 1800)]);
    await vi.advanceTimersByTimeAsync(5_000);
    const from = Date.now();
    vi.setSystemTime(from + 60 * MINUTE);
    await vi.advanceTimersByTimeAsync(1000);
    await host.send({ cause: "clock", from, until: from + 60 * MINUTE });
    expect(store.getSnapshot().awayReport).toMatchObject({
      cause: "clock",
      counts: [{ taskId: "a", seconds: 1795, struckOn: "2024-05-01" }],
    });
    store.giveAwayTimeBack();
    expect(store.state.tasks[0]).toMatchObject({ status: "in_progress" });
    expect(store.state.tasks[0]!.remainingSeconds).toBeGreaterThanOrEqual(1794);
  });
});

describe("idle and lock", () => {
  it("counts idle from the last input once it has lasted the threshold, not before", async () => {
    await start([timed("a", 3600)], { awayAfterMinutes: 5 });
    await vi.advanceTimersByTimeAsync(MINUTE);
    const lastInput = Date.now() - MINUTE;
    await host.send({ cause: "idle", began: true, at: lastInput });
    await vi.advanceTimersByTimeAsync(3 * MINUTE);
    expect(store.getSnapshot().away).toBe(false);
    await vi.advanceTimersByTimeAsync(MINUTE);
    expect(store.getSnapshot().away).toBe(true);
    await vi.advanceTimersByTimeAsync(MINUTE);
    await host.send({ cause: "idle", began: false, at: Date.now() - 3000 });
    expect(store.getSnapshot().away).toBe(false);
    expect(store.getSnapshot().awayReport).toMatchObject({
      cause: "idle",
      fromMs: lastInput,
      counts: [{ taskId: "a", seconds: 6 * 60 - 3 }],
    });
  });

  it("a return just after the only second of an absence still counts that second", async () => {
    await start([timed("a", 3600)], { awayAfterMinutes: 1 });
    await vi.advanceTimersByTimeAsync(50); // the clock's next stamp runs 50 ms ahead
    await host.send({ cause: "idle", began: true, at: Date.now() - 90_000 });
    const before = store.state.tasks[0]!.remainingSeconds;
    while (store.state.tasks[0]!.remainingSeconds === before) await vi.advanceTimersByTimeAsync(10);
    await host.send({ cause: "idle", began: false, at: Date.now() });
    expect(store.getSnapshot().awayReport?.counts).toEqual([{ taskId: "a", title: "Task a", seconds: 1 }]);
  });

  it("a lock during idle counts from the last input", async () => {
    await start([timed("a", 3600)]);
    const lastInput = Date.now();
    await vi.advanceTimersByTimeAsync(MINUTE);
    await host.send({ cause: "idle", began: true, at: lastInput });
    await host.send({ cause: "lock", began: true, at: Date.now() });
    await vi.advanceTimersByTimeAsync(10 * MINUTE);
    await host.send({ cause: "lock", began: false, at: Date.now() });
    expect(store.getSnapshot().awayReport).toMatchObject({
      cause: "lock",
      fromMs: lastInput,
      counts: [{ seconds: 660 }],
    });
  });

  it("a program started with the screen locked is away from the start", async () => {
    host.current = [{ cause: "lock", at: START - 5 * MINUTE }];
    await start([timed("a", 3600)]);
    expect(store.getSnapshot().away).toBe(true);
  });
});

describe("pause the task", () => {
  it("pauses before the machine sleeps and offers to resume on return", async () => {
    await start([timed("a", 600), timed("b", 600)], { pauseWhileAway: true });
    await vi.advanceTimersByTimeAsync(10_000);
    await host.send({ cause: "sleep", began: true, at: Date.now() });
    const saved = host.calls.filter((c) => c.command === "save_state").at(-1)!.args.state as AppState;
    expect(saved.tasks[0]).toMatchObject({ isPaused: true, remainingSeconds: 590 });
    expect(host.commands().at(-1)).toBe("ready_for_sleep");
    vi.setSystemTime(Date.now() + 20 * MINUTE);
    await host.send({ cause: "sleep", began: false, at: Date.now() });
    expect(times(store.state)[0]).toEqual(["a", "in_progress", 590, true]);
    expect(store.getSnapshot().awayReport).toMatchObject({ pausedTaskId: "a" });
    store.resumeAfterAway();
    expect(store.state.tasks[0]!.isPaused).toBe(false);
    expect(store.getSnapshot().awayReport).toBeNull();
  });

  it("gives back the seconds since the last input when idle is noticed", async () => {
    await start([timed("a", 200), timed("b", 600)], { pauseWhileAway: true, awayAfterMinutes: 1 });
    const lastInput = Date.now();
    await vi.advanceTimersByTimeAsync(30_000);
    await host.send({ cause: "idle", began: true, at: lastInput });
    await vi.advanceTimersByTimeAsync(31_000);
    expect(store.getSnapshot().away).toBe(true);
    expect(times(store.state)[0]).toEqual(["a", "in_progress", 200, true]);
    await host.send({ cause: "idle", began: false, at: Date.now() });
    expect(store.getSnapshot().awayReport).toMatchObject({ cause: "idle", pausedTaskId: "a" });
  });

  it("a return with no active task has nothing to report", async () => {
    await start([timed("a", 60, { status: "completed", remainingSeconds: 0 })], { pauseWhileAway: true });
    await sleep(MINUTE);
    expect(store.getSnapshot().awayReport).toBeNull();
    expect(store.getSnapshot().away).toBe(false);
  });
});
