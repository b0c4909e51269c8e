// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { task } from "../../engine/testing";
import type { Task } from "../../engine/types";
import { SNOOZE_MS, useTimeNotSetReminder } from "./useTimeNotSetReminder";

beforeEach(() => vi.useFakeTimers({ now: Date.UTC(2024, 4, 1, 10, 0, 0) }));
afterEach(() => vi.useRealTimers());

function reminder(initial: Task[]) {
  return renderHook(
    ({ tasks }) =>
      useTimeNotSetReminder(
        true,
        tasks,
        tasks.find((t) => t.status !== "completed"),
      ),
    {
      initialProps: { tasks: initial },
    },
  );
}

it("reminds at once about a new active task without time, and not about one with time", () => {
  const { result, rerender } = reminder([task("a", { timeAssignedSeconds: 60 })]);
  act(() => vi.advanceTimersByTime(0));
  expect(result.current.timeNotSetOpen).toBe(false);
  rerender({ tasks: [task("b")] });
  act(() => vi.advanceTimersByTime(0));
  expect(result.current.timeNotSetOpen).toBe(true);
});

it("comes back when a snooze runs out, however often it is re-evaluated", () => {
  const { result, rerender } = reminder([task("a")]);
  act(() => vi.advanceTimersByTime(0));
  act(() => result.current.snooze());
  expect(result.current.timeNotSetOpen).toBe(false);
  for (let second = 0; second < 179; second++) {
    act(() => vi.advanceTimersByTime(1000));
    rerender({ tasks: [task("a")] }); // every tick publishes a new list
  }
  expect(result.current.timeNotSetOpen).toBe(false);
  act(() => vi.advanceTimersByTime(SNOOZE_MS - 179_000));
  expect(result.current.timeNotSetOpen).toBe(true);
});

it("a different task without time is reminded about at once, despite a snooze", () => {
  const { result, rerender } = reminder([task("a"), task("b")]);
  act(() => vi.advanceTimersByTime(0));
  act(() => result.current.snooze());
  act(() => vi.advanceTimersByTime(60_000));
  rerender({ tasks: [task("a", { status: "completed" }), task("b")] });
  act(() => vi.advanceTimersByTime(0));
  expect(result.current.timeNotSetOpen).toBe(true);
});

it("closes when the active task gets a time", () => {
  const { result, rerender } = reminder([task("a")]);
  act(() => vi.advanceTimersByTime(0));
  expect(result.current.timeNotSetOpen).toBe(true);
  rerender({ tasks: [task("a", { timeAssignedSeconds: 300 })] });
  expect(result.current.timeNotSetOpen).toBe(false);
});
