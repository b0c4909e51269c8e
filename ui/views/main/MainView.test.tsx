// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { TaskStore } from "../../engine/store";
import { stateWith, task, refuseUnknown } from "../../engine/testing";
import type { AppState } from "../../engine/types";
import { MainView } from "./MainView";

afterEach(cleanup);

// Counts each row's renders (every render of a row asks for its drag state).
const rowRenders = vi.hoisted(() => new Map<string, number>());
vi.mock("@dnd-kit/sortable", async (importOriginal) => {
  const real = await importOriginal<typeof import("@dnd-kit/sortable")>();
  return {
    ...real,
    useSortable(args: Parameters<typeof real.useSortable>[0]) {
      rowRenders.set(String(args.id), (rowRenders.get(String(args.id)) ?? 0) + 1);
      return real.useSortable(args);
    },
  };
});

function hostWith(state: AppState) {
  return {
    invoke: async <T,>(command: string, args?: Record<string, unknown>) => {
      refuseUnknown(command);
      return (command === "load_state" ? structuredClone(state) : (args?.state ?? null)) as T;
    },
    listen: () => () => {},
  };
}

async function renderHydrated(state: AppState) {
  const store = new TaskStore(hostWith(state));
  window.__QUORVELLE__ = {
    invoke: async (command) => (refuseUnknown(command), null),
    window: async () => false,
    listen: () => () => {},
  };
  render(<MainView store={store} />);
  expect(screen.getByText("Loading Quorvelle...")).toBeTruthy();
  await act(async () => store.start());
  return store;
}

it("offers Add Time for a clicked finished task only while that task exists", async () => {
  const store = await renderHydrated(
    stateWith([
      task("a", { title: "Done", status: "completed" }),
      task("b", { title: "Gone", status: "struck" }),
    ]),
  );
  const addTime = () => screen.getByRole("button", { name: "Add Time +" }) as HTMLButtonElement;
  expect(screen.getByText("No active task. Add one to get started.")).toBeTruthy();
  expect(addTime().disabled).toBe(true);
  fireEvent.click(screen.getByText("Gone"));
  expect(addTime().disabled).toBe(false);
  act(() => store.deleteTask("b"));
  expect(addTime().disabled).toBe(true);
  store.teardown();
});

it("never deletes the active task by the Delete key", async () => {
  const store = await renderHydrated(stateWith([task("a", { title: "Active", timeAssignedSeconds: 60 })]));
  fireEvent.click(screen.getAllByText("Active").at(-1)!);
  fireEvent.keyDown(document, { key: "Delete" });
  expect(store.state.tasks).toHaveLength(1);
  store.teardown();
});

it("replaces the shown times on a tick and leaves rows out of it while the active one is hidden", async () => {
  const tasks = ["a", "b", "c", "d", "e", "f", "g"].map((id) => task(id, { timeAssignedSeconds: 600 }));
  const store = await renderHydrated(stateWith(tasks.slice(0, 3)));
  const rowTime = () => document.querySelector('[data-task-id="a"] .task-row__time')!;
  const headerTime = () => document.querySelector(".active-task__time")!;
  const clockIn = (time: Element) => time.querySelector("[dir=ltr]");
  const [rowClock, headerClock] = [clockIn(rowTime()), clockIn(headerTime())];
  act(() => store.dispatchTick(Date.now() + 1000));
  expect(rowTime().textContent).toBe("[09:59]");
  expect(headerTime().textContent).toBe("Time left: 09:59 ");
  // The times are new elements, not old ones rewritten in place.
  expect(rowClock?.isConnected).toBe(false);
  expect(headerClock?.isConnected).toBe(false);

  // A second that moves only the running time draws the times alone: no
  // row renders, and nothing outside the times changes.
  const changed: Node[] = [];
  const watch = new MutationObserver((records) => changed.push(...records.map((r) => r.target)));
  watch.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  rowRenders.clear();
  act(() => store.dispatchTick(Date.now() + 2000));
  await act(async () => {}); // the observer's records
  watch.disconnect();
  expect(rowTime().textContent).toBe("[09:58]");
  expect(headerTime().textContent).toBe("Time left: 09:58 ");
  expect(rowRenders.size).toBe(0);
  expect(changed.length).toBeGreaterThan(0);
  expect(changed.filter((node) => !rowTime().contains(node) && !headerTime().contains(node))).toEqual([]);
  store.teardown();
  cleanup();

  // Seven tasks show the newest five: the active one is out of view, and a
  // tick re-renders none of them.
  const hidden = await renderHydrated(stateWith(tasks));
  rowRenders.clear();
  act(() => hidden.dispatchTick(Date.now() + 1000));
  expect(hidden.state.tasks[0]!.remainingSeconds).toBe(599);
  expect(document.querySelector(".active-task__time")?.textContent).toBe("Time left: 09:59 ");
  expect(rowRenders.size).toBe(0);
  hidden.teardown();
});
