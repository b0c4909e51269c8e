// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { expect, it } from "vitest";
import { NOTHING_HAPPENED } from "../../engine/outcome";
import type { ChangeObserver } from "../../engine/store";
import { stateWith, task } from "../../engine/testing";
import type { Task } from "../../engine/types";
import { useTimeUpAnnouncement } from "./useTimeUpAnnouncement";

it("announces a task struck by the clock, and a burst as one line, as the alert says it", async () => {
  let observer: ChangeObserver = () => {};
  const source = { observe: (o: ChangeObserver) => ((observer = o), () => {}) };
  const { result } = renderHook(() => useTimeUpAnnouncement(source));
  const state = stateWith([]);
  const change = (struck: Task[]) =>
    observer({
      action: { type: "tick", now: "2024-05-01T10:00:00.000Z" },
      outcome: { ...NOTHING_HAPPENED, struck },
      before: state,
      after: state,
    });
  const a = task("a", { title: "Write the report", status: "struck" });
  await act(async () => change([]));
  expect(result.current).toBe("");
  await act(async () => change([a]));
  expect(result.current).toBe("Time's up: Write the report");
  await act(async () => {
    change([task("b", { status: "struck" })]);
    change([]);
    change([task("c", { status: "struck" })]);
  });
  expect(result.current).toBe("2 tasks ran out while you were away");
});
