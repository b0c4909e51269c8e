// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, it } from "vitest";
import { TaskStore } from "../engine/store";
import { stateWith, task } from "../engine/testing";
import type { AppState } from "../engine/types";
import { MainView } from "./MainView";

afterEach(cleanup);

function hostWith(state: AppState) {
  return {
    invoke: async <T,>(command: string, args?: Record<string, unknown>) =>
      (command === "load_state" ? structuredClone(state) : (args?.state ?? null)) as T,
    listen: () => () => {},
  };
}

async function renderHydrated(state: AppState) {
  const store = new TaskStore(hostWith(state));
  window.__QUORVELLE__ = { invoke: async () => null, window: async () => false, listen: () => () => {} };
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
