// The engine's heavy paths: a 600-tick burst (ten minutes asleep) over a
// queue of 1,000 tasks, and 1,000 typed lines added at once.
import { bench, describe } from "vitest";
import { addTasksFromText } from "./importText";
import { TaskStore } from "./store";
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
      invoke: async <T>(command: string) => (command === "load_state" ? QUEUE : null) as T,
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
