import { describe, expect, it } from "vitest";
import { ALERT_ACTION_EVENT, type AlertRequest, AlertWatcher, alertAfter, alertIsStale } from "./alerts";
import type { HostBridge, HostEvent } from "./host";
import { applyAction, taskReducer } from "./reducer";
import { TaskStore } from "./store";
import { T1, stateWith, task, refuseUnknown } from "./testing";
import type { AppState, TaskAction } from "./types";

const START = Date.UTC(2024, 4, 1, 10, 0, 0);

function after(state: AppState, ...actions: TaskAction[]): AppState {
  return actions.reduce(taskReducer, state);
}
const tick: TaskAction = { type: "tick", now: T1 };
const ticks = (n: number) => Array.from({ length: n }, () => tick);

const queue = () =>
  stateWith([
    task("a", { title: "Write", status: "in_progress", timeAssignedSeconds: 120, remainingSeconds: 2 }),
    task("b", { title: "Read", timeAssignedSeconds: 60, remainingSeconds: 1 }),
    task("c", { title: "Call", timeAssignedSeconds: 60, remainingSeconds: 1 }),
    task("d", { title: "Rest", timeAssignedSeconds: 600, remainingSeconds: 600 }),
  ]);

describe("alertAfter", () => {
  const headsUpQueue = stateWith([
    task("a", { title: "Write", status: "in_progress", timeAssignedSeconds: 120, remainingSeconds: 61 }),
    task("b", { title: "Read" }),
  ]);
  it.each([
    ["a plain tick", queue(), [tick], null],
    [
      "the tick that strikes",
      queue(),
      ticks(2),
      { kind: "time-up", taskId: "a", title: "Write", count: 1, next: "Read" },
    ],
    [
      "a catch-up that strikes three",
      queue(),
      ticks(4),
      { kind: "time-up", taskId: "c", title: "Call", count: 3, next: "Rest" },
    ],
    [
      "the last task running out",
      stateWith([
        task("a", { title: "Write", status: "in_progress", timeAssignedSeconds: 5, remainingSeconds: 1 }),
      ]),
      [tick],
      { kind: "time-up", taskId: "a", title: "Write", count: 1, next: null },
    ],
    ["a completion by hand", queue(), [{ type: "manualComplete", now: T1 } as TaskAction], null],
    [
      "the last minute beginning",
      headsUpQueue,
      [tick],
      { kind: "heads-up", taskId: "a", title: "Write", count: 1, next: "Read" },
    ],
    ["within the last minute", after(headsUpQueue, tick), [tick], null],
    [
      "time added back above a minute",
      after(headsUpQueue, tick),
      [{ type: "addTime", payload: { taskId: "a", seconds: 300, now: T1 } } as TaskAction],
      null,
    ],
  ] as const)("%s", (_, before, actions, expected) => {
    let state: AppState = before;
    const struck = [];
    for (const action of actions) {
      const applied = applyAction(state, action);
      struck.push(...applied.outcome.struck);
      state = applied.state;
    }
    expect(alertAfter(before, state, struck)).toEqual(expected);
  });
});

class FakeHost implements HostBridge {
  alerts: Record<string, unknown>[] = [];
  histories: unknown[][] = [];
  saves = 0;
  withdrawn = 0;
  handlers = new Map<string, (event: HostEvent<unknown>) => void>();
  constructor(private readonly loaded: AppState) {}
  async invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    refuseUnknown(command);
    if (command === "load_state") return structuredClone(this.loaded) as T;
    if (command === "show_alert") this.alerts.push(args);
    if (command === "withdraw_alert") this.withdrawn++;
    if (command === "append_history") this.histories.push(args.events as unknown[]);
    if (command === "save_state") {
      this.saves++;
      return structuredClone(args.state) as T;
    }
    return null as T;
  }
  listen<T>(event: string, handler: (event: HostEvent<T>) => void): () => void {
    this.handlers.set(event, handler as (event: HostEvent<unknown>) => void);
    return () => this.handlers.delete(event);
  }
}

async function started(state: AppState) {
  let now = START;
  const host = new FakeHost(state);
  const store = new TaskStore(host, () => now);
  const watcher = new AlertWatcher(store, host);
  watcher.start();
  store.start();
  await new Promise((resolve) => setTimeout(resolve, 0));
  const advance = async (seconds: number) => {
    now += seconds * 1000;
    store.dispatchTick(now);
    await Promise.resolve();
  };
  return { host, store, watcher, advance };
}

describe("alertIsStale", () => {
  const timeUp: AlertRequest = { kind: "time-up", taskId: "a", title: "Write", count: 1, next: "Read" };
  const headsUp: AlertRequest = { kind: "heads-up", taskId: "a", title: "Write", count: 1, next: "Read" };
  const struckA = () => after(queue(), tick, tick);
  it.each([
    ["time-up, as it said", timeUp, struckA, false],
    ["time-up, its task given more time", timeUp, () => after(struckA(), addTimeToA), true],
    ["time-up, the next task completed", timeUp, () => after(struckA(), complete), true],
    ["time-up, the last one, all done", { ...timeUp, next: null }, () => stateWith([]), false],
    ["heads-up, still in the last minute", headsUp, () => withA(50), false],
    ["heads-up, given more time", headsUp, () => withA(350), true],
    ["heads-up, completed by hand", headsUp, () => after(withA(50), complete), true],
  ] as const)("%s: %s", (_, alert, state, stale) => {
    expect(alertIsStale(alert, state())).toBe(stale);
  });
});

const addTimeToA: TaskAction = { type: "addTime", payload: { taskId: "a", seconds: 300, now: T1 } };
const complete: TaskAction = { type: "manualComplete", now: T1 };
const withA = (remainingSeconds: number) =>
  stateWith([
    task("a", { title: "Write", status: "in_progress", timeAssignedSeconds: 600, remainingSeconds }),
    task("b", { title: "Read" }),
  ]);

describe("AlertWatcher", () => {
  it("sends one alert for a burst, none for what was struck before loading", async () => {
    const loaded = queue();
    loaded.tasks.unshift(task("old", { status: "struck", completedAt: T1, remainingSeconds: 0 }));
    const { host, store, watcher, advance } = await started(loaded);
    await advance(1);
    expect(host.alerts).toEqual([]);
    await advance(10); // the machine slept
    expect(host.alerts).toEqual([{ kind: "time-up", taskId: "c", title: "Call", count: 3, next: "Rest" }]);
    // The same three strikes, told once by the reducer, make one save and one history burst.
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(host.saves).toBe(1);
    expect(host.histories.map((events) => events.length)).toEqual([3]);
    watcher.stop();
    store.teardown();
  });

  it("puts the notification's +5 min through the add-time rule", async () => {
    const { host, store, watcher, advance } = await started(queue());
    await advance(2);
    expect(store.state.tasks[0]!.status).toBe("struck");
    const scoreAfterStrike = store.state.score;
    host.handlers.get(ALERT_ACTION_EVENT)!({
      event: ALERT_ACTION_EVENT,
      payload: { action: "add-time", taskId: "a", seconds: 300 },
    });
    const reopened = store.state.tasks[0]!;
    expect(reopened.status).toBe("in_progress");
    expect(reopened.remainingSeconds).toBe(300);
    expect(store.state.score).toBe(scoreAfterStrike - 1);
    // The time's-up notice, which named "Read" as next, is taken away.
    await Promise.resolve();
    expect(host.withdrawn).toBe(1);
    // Anything else is ignored.
    host.handlers.get(ALERT_ACTION_EVENT)!({
      event: ALERT_ACTION_EVENT,
      payload: { action: "delete", taskId: "a" },
    });
    expect(store.state.tasks).toHaveLength(4);
    watcher.stop();
    store.teardown();
  });
});
