// @vitest-environment jsdom
import { renderHook } from "@testing-library/react";
import { expect, it } from "vitest";
import { task } from "../../engine/testing";
import type { Task } from "../../engine/types";
import { useTimeUpAnnouncement } from "./useTimeUpAnnouncement";

const struckAt = (t: Task, at: string): Task => ({ ...t, status: "struck", completedAt: at });

it("announces a task struck by the clock, and a burst as one line; never what was struck before", () => {
  const a = task("a", { title: "Write the report", status: "in_progress" });
  const b = task("b", { title: "Call the bank" });
  const c = task("c", { title: "Plan" });
  const old = struckAt(task("o"), "2024-05-01T08:00:00.000Z");
  const { result, rerender } = renderHook(
    ({ tasks, done }: { tasks: Task[] | null; done: number }) => useTimeUpAnnouncement(tasks, done),
    { initialProps: { tasks: null as Task[] | null, done: 1 } },
  );
  rerender({ tasks: [old, a, b, c], done: 1 });
  expect(result.current).toBe("");
  const aStruck = struckAt(a, "2024-05-01T10:00:00.000Z");
  rerender({ tasks: [old, aStruck, b, c], done: 2 });
  expect(result.current).toBe("Time's up: Write the report");
  rerender({
    tasks: [old, aStruck, struckAt(b, "2024-05-01T10:00:05.000Z"), struckAt(c, "2024-05-01T10:00:09.000Z")],
    done: 4,
  });
  expect(result.current).toBe("2 tasks ran out of time");
  // Reopened with more time, then struck again: announced again.
  rerender({ tasks: [old, struckAt(a, "2024-05-01T10:30:00.000Z")], done: 5 });
  expect(result.current).toBe("Time's up: Write the report");
});
