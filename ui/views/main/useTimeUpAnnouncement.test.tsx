// @vitest-environment jsdom
import { renderHook } from "@testing-library/react";
import { expect, it } from "vitest";
import { task } from "../../engine/testing";
import type { Task } from "../../engine/types";
import { useTimeUpAnnouncement } from "./useTimeUpAnnouncement";

it("announces a task struck by the clock, and a burst as one line; never what was struck before", () => {
  const a = task("a", { title: "Write the report", status: "in_progress" });
  const b = task("b", { title: "Call the bank" });
  const c = task("c", { title: "Plan" });
  const old = task("o", { status: "struck" });
  const { result, rerender } = renderHook((tasks: Task[] | null) => useTimeUpAnnouncement(tasks), {
    initialProps: null as Task[] | null,
  });
  rerender([old, a, b, c]);
  expect(result.current).toBe("");
  rerender([old, { ...a, status: "struck" }, b, c]);
  expect(result.current).toBe("Time's up: Write the report");
  rerender([old, { ...a, status: "struck" }, { ...b, status: "struck" }, { ...c, status: "struck" }]);
  expect(result.current).toBe("2 tasks ran out of time");
});
