// The engine's heavy paths: a 600-tick burst (ten minutes asleep) over a
// queue of 1,000 tasks, 1,000 typed lines added at once, and the History
// view's figures.
import { bench, describe } from "vitest";
import { type HistoryEvent, finishedToday, summarizeDays } from "./history";
import { addTasksFromText } from "./importText";
import { type HostBridge, TaskStore } from "./store";
import { stateWith, task } from "./testing";

const START = Date.UTC(2024, 4, 1, 10, 0, 0);
const QUEUE = stateWith(
  Array.from({ length: 1000 }, (_, i) =>
    task(`t${i}`, {
      timeAssignedSeconds: 45,
      history: [{ type: "add_time", amountSeconds: 45, at: "2024-05-01T09:00:00.000Z" }],
    }),
  ),
);
const LINES = Array.from({ length: 1000 }, (_, i) => `Task number ${i}; ${1 + (i % 90)} mins`).join("\n");

function hydratedStore(): Promise<{ store: TaskStore }> {
  let now = START;
  const store = new TaskStore(
    {
      invoke: (async (command: string) => (command === "load_state" ? QUEUE : null)) as HostBridge["invoke"],
      listen: () => () => {},
    },
    () => now++,
  );
  store.start();
  return new Promise((resolve) => {
    const stop = store.subscribe(() => {
      stop();
      resolve({ store });
    });
  });
}

describe("engine", () => {
  bench("600-tick burst over 1,000 tasks", async () => {
    const { store } = await hydratedStore();
    store.dispatchTick(START + 600_000);
    store.teardown();
  });

  // That the lines end in one save is a test of its own (importText.test.ts).
  bench("addTasksFromText of 1,000 lines", async () => {
    const { store } = await hydratedStore();
    addTasksFromText(store, LINES);
    store.teardown();
  });
});

// The History view's figures when the host answers with every one of
// 50,000 events (a week's log is a few hundred; this is the worst case).
const NOW = new Date();
const EVENTS: HistoryEvent[] = Array.from({ length: 50_000 }, (_, i) => ({
  at: new Date(NOW.getTime() - i * 12_000).toISOString(),
  taskId: `t${i}`,
  title: `Task number ${i}`,
  budgetSeconds: 1500,
  usedSeconds: 1380 + (i % 300),
  kind: i % 3 === 0 ? "ran_out" : "completed",
  addedSeconds: 300,
  scoreChange: i % 3 === 0 ? 1 : 2,
}));

describe("history", () => {
  bench("summarizeDays and finishedToday over 50,000 events", () => {
    summarizeDays(EVENTS, NOW);
    finishedToday(EVENTS, NOW);
  });
});
