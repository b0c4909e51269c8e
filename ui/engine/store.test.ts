import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { HostEvent } from "./host";
import { type HostBridge, TaskStore } from "./store";
import { stateWith, task, refuseUnknown } from "./testing";
import { HISTORY_EVENTS_PER_CALL } from "./history";
import type { AppState } from "./types";

const START = Date.UTC(2024, 4, 1, 10, 0, 0);

/** A host that answers from the test, recording every call. */
class FakeHost implements HostBridge {
  calls: { command: string; args: Record<string, unknown> }[] = [];
  loaded: AppState | Error = stateWith([]);
  failSaves = false;
  /** While set, saves wait until the test calls `release`. */
  holdSaves = false;
  private held: (() => void)[] = [];
  failPin = false;
  failHistory = false;
  coveredAtStart = false;
  handlers = new Map<string, (event: HostEvent<unknown>) => void>();
  unsubscribed = false;

  get tickHandler() {
    return this.handlers.get("timer-tick");
  }

  async invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    refuseUnknown(command);
    this.calls.push({ command, args });
    if (command === "load_state") {
      if (this.loaded instanceof Error) throw "Failed to load state: boom";
      return structuredClone(this.loaded) as T;
    }
    if (command === "start_fresh") return structuredClone(stateWith([])) as T;
    if (command === "save_state") {
      if (this.holdSaves) await new Promise<void>((resolve) => this.held.push(resolve));
      if (this.failSaves) throw "Failed to save state: Failed to create backup";
      const saved = structuredClone(args.state as AppState);
      saved.meta = { lastSavedAt: "2024-05-01T10:00:00+00:00", appVersion: "1.0.0" };
      return saved as T;
    }
    if (command === "window_covered") return this.coveredAtStart as T;
    if (command === "set_always_on_top" && this.failPin) throw "Failed to set always on top: x";
    if (command === "append_history" && this.failHistory) throw "Failed to write the history: x";
    // As the host: a call over its limit is refused whole.
    if (command === "append_history" && (args.events as unknown[]).length > HISTORY_EVENTS_PER_CALL)
      throw "invalid argument `events` for command `append_history`: events: too many at once";
    return null as T;
  }

  listen<T>(event: string, handler: (event: HostEvent<T>) => void): () => void {
    this.handlers.set(event, handler as (event: HostEvent<unknown>) => void);
    return () => {
      this.unsubscribed = true;
    };
  }

  release(): void {
    for (const resolve of this.held.splice(0)) resolve();
  }

  saves(): AppState[] {
    return this.calls.filter((c) => c.command === "save_state").map((c) => c.args.state as AppState);
  }
}

let host: FakeHost;
let store: TaskStore;

async function hydrate(state: AppState = stateWith([])) {
  host.loaded = state;
  store.start();
  await vi.advanceTimersByTimeAsync(0);
}

beforeEach(() => {
  vi.useFakeTimers({ now: START });
  vi.spyOn(console, "error").mockImplementation(() => {});
  host = new FakeHost();
  store = new TaskStore(host, () => Date.now());
});

afterEach(() => {
  store.teardown();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("loading", () => {
  it("hydrates once loaded, with no save", async () => {
    expect(store.hydrated).toBe(false);
    expect(store.state.meta.appVersion).toBe("0.0.0");
    await hydrate(stateWith([task("a", { timeAssignedSeconds: 60 })], { score: 4 }));
    expect(store.hydrated).toBe(true);
    expect(store.state.score).toBe(4);
    expect(store.state.tasks[0]!.status).toBe("in_progress");
    await vi.advanceTimersByTimeAsync(1000);
    expect(host.saves()).toHaveLength(0);
  });

  it("after a failed load saves nothing until the user starts afresh", async () => {
    host.loaded = new Error();
    store.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(store.hydrated).toBe(false);
    expect(store.getSnapshot().loadFailure).toBe("Failed to load state: boom");
    expect(console.error).toHaveBeenCalledWith("Failed to load state", "Failed to load state: boom");
    store.addTask("typed before choosing");
    await vi.advanceTimersByTimeAsync(5000);
    expect(host.saves()).toHaveLength(0);

    await store.startFresh();
    expect(store.getSnapshot()).toMatchObject({ hydrated: true, loadFailure: null });
    expect(store.state.tasks).toEqual([]);
    store.addTask("first");
    await vi.advanceTimersByTimeAsync(200);
    expect(host.saves()).toHaveLength(1);
  });

  it("ignores a load that arrives after teardown", async () => {
    store.start();
    store.teardown();
    await vi.advanceTimersByTimeAsync(0);
    expect(store.hydrated).toBe(false);
  });
});

describe("autosave", () => {
  it("saves once, 200 ms after the last change of a burst, then syncs meta", async () => {
    await hydrate();
    const published = vi.fn();
    store.subscribe(published);
    for (let i = 0; i < 5; i++) {
      store.addTask(`t${i}`, 60);
      await vi.advanceTimersByTimeAsync(150);
    }
    expect(host.saves()).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(200);
    expect(host.saves()).toHaveLength(1);
    expect(host.saves()[0]!.tasks).toHaveLength(5);
    expect(store.state.meta).toEqual({ lastSavedAt: "2024-05-01T10:00:00+00:00", appVersion: "1.0.0" });
    expect(published.mock.calls.length).toBeGreaterThanOrEqual(6);
    await vi.advanceTimersByTimeAsync(1000);
    expect(host.saves()).toHaveLength(1);
  });

  it("a failed save is shown and retried every 5 s with the newest state until one succeeds", async () => {
    await hydrate();
    host.failSaves = true;
    store.addTask("first");
    await vi.advanceTimersByTimeAsync(200);
    expect(console.error).toHaveBeenCalledWith(
      "Failed to save state",
      "Failed to save state: Failed to create backup",
    );
    expect(store.getSnapshot().saveFailure).toBe("Failed to save state: Failed to create backup");
    await vi.advanceTimersByTimeAsync(4900);
    expect(host.saves()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(100);
    expect(host.saves()).toHaveLength(2);
    host.failSaves = false;
    store.pauseTask("nothing");
    await vi.advanceTimersByTimeAsync(5000);
    expect(host.saves()).toHaveLength(3);
    expect(host.saves()[2]!.tasks.map((t) => t.title)).toEqual(["first"]);
    expect(store.getSnapshot().saveFailure).toBeNull();
    await vi.advanceTimersByTimeAsync(20_000);
    expect(host.saves()).toHaveLength(3);
  });

  it("keeps one save in flight; a change made meanwhile follows it with the newest state", async () => {
    await hydrate();
    host.holdSaves = true;
    store.addTask("one");
    await vi.advanceTimersByTimeAsync(200);
    store.addTask("two");
    store.addTask("three");
    await vi.advanceTimersByTimeAsync(1000);
    expect(host.saves()).toHaveLength(1);
    host.holdSaves = false;
    host.release();
    await vi.advanceTimersByTimeAsync(0);
    expect(host.saves()).toHaveLength(2);
    expect(host.saves()[1]!.tasks.map((t) => t.title)).toEqual(["one", "two", "three"]);
  });

  it("flush sends a waiting change at once and waits for it, at most 2 s", async () => {
    await hydrate();
    store.addTask("just before closing");
    await store.flush();
    expect(host.saves()).toHaveLength(1);

    host.holdSaves = true;
    store.addTask("never answered");
    const flushed = vi.fn();
    void store.flush().then(flushed);
    await vi.advanceTimersByTimeAsync(1999);
    expect(flushed).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(flushed).toHaveBeenCalled();
  });

  it("deleteTasks is one change: one save", async () => {
    await hydrate(stateWith([task("a"), task("b"), task("c"), task("d")]));
    store.deleteTasks(["a", "c", "d"]);
    await vi.advanceTimersByTimeAsync(200);
    expect(host.saves()).toHaveLength(1);
    expect(host.saves()[0]!.tasks.map((t) => t.id)).toEqual(["b"]);
  });

  it.each([[["c"]], [["a", "c", "d"]]])(
    "an undone delete of %j puts the tasks back as they were, across a save, and History says so",
    async (ids) => {
      const queue = stateWith([
        task("a", { status: "in_progress", timeAssignedSeconds: 600, remainingSeconds: 420 }),
        task("b", { timeAssignedSeconds: 60 }),
        task("c", { status: "completed", completedAt: "2024-05-01T09:00:00.000Z", remainingSeconds: 0 }),
        task("d"),
      ]);
      await hydrate(queue);
      const loaded = store.state.tasks;
      const removed = store.deleteTasks(ids);
      await vi.advanceTimersByTimeAsync(200);
      expect(host.saves()[0]!.tasks.map((t) => t.id)).toEqual(
        ["a", "b", "c", "d"].filter((id) => !ids.includes(id)),
      );
      store.restoreTasks(removed);
      await vi.advanceTimersByTimeAsync(200);
      expect(host.saves()).toHaveLength(2);
      expect(host.saves()[1]!.tasks).toEqual(loaded);
      const kinds = host.calls
        .filter((c) => c.command === "append_history")
        .flatMap((c) => (c.args.events as { kind: string }[]).map((e) => e.kind));
      expect(kinds).toEqual([...ids.map(() => "deleted"), ...ids.map(() => "restored")]);
      // The same undo again changes nothing.
      store.restoreTasks(removed);
      await vi.advanceTimersByTimeAsync(200);
      expect(host.saves()).toHaveLength(2);
    },
  );

  it("ticks alone never save; a strike by the clock does, once", async () => {
    await hydrate(stateWith([task("a", { timeAssignedSeconds: 3 }), task("b", { timeAssignedSeconds: 60 })]));
    await vi.advanceTimersByTimeAsync(1000);
    store.dispatchTick();
    await vi.advanceTimersByTimeAsync(1000);
    expect(host.saves()).toHaveLength(0);
    store.dispatchTick(Date.now() + 2000);
    await vi.advanceTimersByTimeAsync(200);
    expect(host.saves()).toHaveLength(1);
    expect(host.saves()[0]!.score).toBe(1);
    expect(host.saves()[0]!.stats.totalCompleted).toBe(1);
  });

  it("a steady stream of changes is saved at least once a second", async () => {
    await hydrate();
    for (let i = 0; i < 30; i++) {
      store.addTask(`t${i}`);
      await vi.advanceTimersByTimeAsync(100);
    }
    // 3 s of changes 100 ms apart: never a 200 ms quiet, yet saved each second.
    expect(host.saves().length).toBeGreaterThanOrEqual(2);
    expect(host.saves()[0]!.tasks).toHaveLength(10);
  });

  it("saveNow sends at once, after the save in flight, and says how its own save went", async () => {
    await hydrate();
    host.holdSaves = true;
    store.addTask("one");
    await vi.advanceTimersByTimeAsync(200);
    store.addTask("two");
    const saved = vi.fn();
    void store.saveNow().then(saved);
    expect(host.saves()).toHaveLength(1); // waits for the one in flight
    host.holdSaves = false;
    host.release();
    await vi.advanceTimersByTimeAsync(0);
    expect(host.saves()).toHaveLength(2);
    expect(host.saves()[1]!.tasks.map((t) => t.title)).toEqual(["one", "two"]);
    expect(saved).toHaveBeenCalled();

    host.failSaves = true;
    store.addTask("three");
    await expect(store.saveNow()).rejects.toBe("Failed to save state: Failed to create backup");
    store.teardown();
    await expect(store.saveNow()).rejects.toBe("the page is closing");
  });

  it("drops a save still waiting at teardown", async () => {
    await hydrate();
    store.addTask("t");
    store.teardown();
    await vi.advanceTimersByTimeAsync(1000);
    expect(host.saves()).toHaveLength(0);
    expect(host.unsubscribed).toBe(true);
  });
});

describe("dispatchTick", () => {
  it("counts whole elapsed seconds with a carry", async () => {
    await hydrate(stateWith([task("a", { timeAssignedSeconds: 100 })]));
    const base = START; // hydration set the baseline
    store.dispatchTick(base + 1500);
    expect(store.state.tasks[0]!.remainingSeconds).toBe(99);
    expect(store.state.tasks[0]!.updatedAt).toBe(new Date(base + 1000).toISOString());
    store.dispatchTick(base + 2600);
    expect(store.state.tasks[0]!.remainingSeconds).toBe(98);
    expect(store.state.tasks[0]!.updatedAt).toBe(new Date(base + 2500).toISOString());
    store.dispatchTick(base + 3000); // carry 600 + 400 = one more second
    expect(store.state.tasks[0]!.remainingSeconds).toBe(97);
  });

  it("never counts a second twice when both feeders call within it", async () => {
    await hydrate(stateWith([task("a", { timeAssignedSeconds: 100 })]));
    store.dispatchTick(START + 1000);
    host.tickHandler!({ event: "timer-tick", payload: START + 1030 });
    expect(store.state.tasks[0]!.remainingSeconds).toBe(99);
  });

  it("turns ten minutes asleep into 600 ticks that run on through the queue", async () => {
    await hydrate(
      stateWith([task("a", { timeAssignedSeconds: 30 }), task("b", { timeAssignedSeconds: 3600 })]),
    );
    store.dispatchTick(START + 600_000);
    const [a, b] = store.state.tasks;
    expect(a).toMatchObject({ status: "struck", completedAt: new Date(START + 30_000).toISOString() });
    expect(b).toMatchObject({ status: "in_progress", remainingSeconds: 3600 - 570 });
  });

  it("ignores a reading a little older than the last one: a late feeder never doubles the speed", async () => {
    await hydrate(stateWith([task("a", { timeAssignedSeconds: 100 })]));
    for (let second = 1; second <= 10; second++) {
      store.dispatchTick(START + second * 1000 + 5);
      host.tickHandler!({ event: "timer-tick", payload: START + second * 1000 - 3 });
    }
    expect(store.state.tasks[0]!.remainingSeconds).toBe(90);
  });

  it("uses the current time for a payload that is not a number; a clock set back yields nothing", async () => {
    await hydrate(stateWith([task("a", { timeAssignedSeconds: 100 })]));
    vi.setSystemTime(START + 2000);
    host.tickHandler!({ event: "timer-tick", payload: "soon" });
    expect(store.state.tasks[0]!.remainingSeconds).toBe(98);
    store.dispatchTick(START - 60_000);
    expect(store.state.tasks[0]!.remainingSeconds).toBe(98);
  });

  it("tells the views of a second that moved only the running time once a minute, of anything else at once", async () => {
    await hydrate(stateWith([task("a", { timeAssignedSeconds: 600 }), task("b")]));
    const every = vi.fn();
    const views = vi.fn();
    store.subscribe(every);
    store.subscribeToViews(views);
    const second = (n: number) => {
      vi.setSystemTime(START + n * 1000);
      store.dispatchTick(START + n * 1000);
    };
    // Loading told the views at START.
    for (let n = 1; n < 60; n++) second(n);
    expect(every).toHaveBeenCalledTimes(59);
    expect(views).not.toHaveBeenCalled();
    second(60);
    expect(views).toHaveBeenCalledTimes(1);
    store.pauseTask("a");
    expect(views).toHaveBeenCalledTimes(2);
    expect(store.state.tasks[0]!.remainingSeconds).toBe(540);
  });

  it("publishes nothing when no task is open", async () => {
    await hydrate(stateWith([]));
    const published = vi.fn();
    store.subscribe(published);
    store.dispatchTick(START + 5000);
    expect(published).not.toHaveBeenCalled();
  });
});

describe("outOfSight", () => {
  it("follows the host's word that other windows hide the window, telling the views of each change once", async () => {
    await hydrate();
    const views = vi.fn();
    store.subscribeToViews(views);
    const cover = (payload: unknown) =>
      host.handlers.get("window-covered")!({ payload } as HostEvent<unknown>);
    expect(store.outOfSight).toBe(false);
    cover({ covered: true });
    cover({ covered: true });
    expect(store.outOfSight).toBe(true);
    expect(views).toHaveBeenCalledTimes(1);
    cover({ covered: "yes" }); // anything but true counts as seen: drawn, never wrongly held back
    expect(store.outOfSight).toBe(false);
    expect(views).toHaveBeenCalledTimes(2);
    cover(null);
    expect(views).toHaveBeenCalledTimes(2);
  });

  it("asks at start: a page loaded while the window is covered draws nothing; an event heard meanwhile stands", async () => {
    host.coveredAtStart = true;
    await hydrate();
    expect(store.outOfSight).toBe(true);

    store.teardown();
    store = new TaskStore(host, () => Date.now());
    host.loaded = stateWith([]);
    store.start();
    host.handlers.get("window-covered")!({ payload: { covered: false } } as HostEvent<unknown>);
    await vi.advanceTimersByTimeAsync(0);
    expect(store.outOfSight).toBe(false);
  });
});

describe("setAlwaysOnTop", () => {
  it("stores and saves the preference even when the window command fails", async () => {
    await hydrate();
    host.failPin = true;
    await store.setAlwaysOnTop(false);
    expect(console.error).toHaveBeenCalledWith(
      "Failed to set always on top",
      "Failed to set always on top: x",
    );
    expect(store.state.preferences.alwaysOnTop).toBe(false);
    await vi.advanceTimersByTimeAsync(200);
    expect(host.saves()[0]!.preferences.alwaysOnTop).toBe(false);
  });
});

it("tells once which damaged file the host kept aside, until dismissed", async () => {
  await hydrate();
  expect(store.getSnapshot().keptFile).toBeNull();
  const kept = { path: "/data/quorvelle/state.json.damaged-20261217T031500Z", from: "backup" };
  host.handlers.get("state-file-kept")!({ event: "state-file-kept", payload: kept });
  expect(store.getSnapshot().keptFile).toEqual(kept);
  store.dismissKeptFile();
  expect(store.getSnapshot().keptFile).toBeNull();
});

it("reports a failed timer-tick subscription and keeps working", async () => {
  host.listen = () => {
    throw new Error("no events");
  };
  await hydrate(stateWith([task("a", { timeAssignedSeconds: 10 })]));
  expect(console.error).toHaveBeenCalledWith("Failed to listen for timer ticks", expect.any(Error));
  store.dispatchTick(START + 1000);
  expect(store.state.tasks[0]!.remainingSeconds).toBe(9);
});

describe("history", () => {
  const calls = () =>
    host.calls.map((c) => c.command).filter((c) => c === "save_state" || c === "append_history");
  const struck = () =>
    stateWith([task("a", { title: "A", timeAssignedSeconds: 1 }), task("b", { timeAssignedSeconds: 60 })]);

  it("is written only after the save that holds its change has returned", async () => {
    await hydrate(struck());
    host.holdSaves = true;
    store.dispatchTick(Date.now() + 1000);
    await vi.advanceTimersByTimeAsync(200);
    expect(calls()).toEqual(["save_state"]);
    host.holdSaves = false;
    host.release();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls()).toEqual(["save_state", "append_history"]);
    const events = host.calls.at(-1)!.args.events as { kind: string; taskId: string }[];
    expect(events.map((e) => [e.kind, e.taskId])).toEqual([["ran_out", "a"]]);
  });

  it("keeps every entry of a delete larger than one call takes", async () => {
    const many = Array.from({ length: HISTORY_EVENTS_PER_CALL + 1 }, (_, i) => task(`t${i}`));
    await hydrate(stateWith(many));
    store.deleteTasks(many.map((t) => t.id));
    await vi.advanceTimersByTimeAsync(200);
    await vi.advanceTimersByTimeAsync(0);
    const written = host.calls
      .filter((c) => c.command === "append_history")
      .flatMap((c) => c.args.events as { taskId: string }[]);
    expect(new Set(written.map((e) => e.taskId)).size).toBe(many.length);
    expect(console.error).not.toHaveBeenCalled();
  });

  it("waits for the retry when the save failed, and is dropped with one report when writing it fails", async () => {
    await hydrate(struck());
    host.failSaves = true;
    store.dispatchTick(Date.now() + 1000);
    await vi.advanceTimersByTimeAsync(200);
    expect(calls()).toEqual(["save_state"]);
    host.failSaves = false;
    host.failHistory = true;
    await vi.advanceTimersByTimeAsync(5000);
    expect(calls()).toEqual(["save_state", "save_state", "append_history"]);
    expect(console.error).toHaveBeenCalledWith(
      "Failed to write the history",
      "Failed to write the history: x",
    );
    host.failHistory = false;
    store.completeActiveTask();
    await vi.advanceTimersByTimeAsync(200);
    const last = host.calls.at(-1)!;
    expect(last.command).toBe("append_history");
    expect((last.args.events as { kind: string }[]).map((e) => e.kind)).toEqual(["completed"]);
  });
});

describe("addTasks", () => {
  it("appends an import as one change, or refuses it whole when the file would pass its limit", async () => {
    await hydrate(stateWith([task("a")]));
    expect(store.addTasks([{ title: "x", seconds: 60 }, { title: "y" }])).toBe(true);
    expect(store.state.tasks.map((t) => t.title)).toEqual(["Task a", "x", "y"]);
    const huge = Array.from({ length: 70 }, (_, i) => ({ title: `${i} ${"z".repeat(1_000_000)}` }));
    expect(store.addTasks(huge)).toBe(false);
    expect(store.state.tasks).toHaveLength(3);
    await vi.advanceTimersByTimeAsync(200);
    expect(host.saves()).toHaveLength(1);
    expect(host.saves()[0]!.tasks).toHaveLength(3);
  });
});
