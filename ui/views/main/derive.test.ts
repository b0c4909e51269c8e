import { expect, it } from "vitest";
import { stateWith, task } from "../../engine/testing";
import { deriveView, scoreSign } from "./derive";

it.each([
  [0, ""],
  [-3, "-"],
  [5, "+"],
])("score %s has the sign %j", (score, sign) => {
  expect(scoreSign(score)).toBe(sign);
});

it("shows newest first, five rows until expanded, and targets the clicked task before the active one", () => {
  const tasks = ["a", "b", "c", "d", "e", "f", "g"].map((id) => task(id));
  const state = stateWith(tasks);
  const collapsed = deriveView(state, { targetTaskId: null, showAllTasks: false });
  expect(collapsed.visibleTasks.map((t) => t.id)).toEqual(["g", "f", "e", "d", "c"]);
  expect(collapsed.hiddenTaskCount).toBe(2);
  expect(collapsed.activeTask?.id).toBe("a");
  expect(collapsed.addTimeTarget?.id).toBe("a");
  expect(deriveView(state, { targetTaskId: "c", showAllTasks: true }).addTimeTarget?.id).toBe("c");
  expect(deriveView(state, { targetTaskId: "gone", showAllTasks: true }).visibleTasks).toHaveLength(7);
});

it("needs time for the next task when no open task has any", () => {
  const untimed = stateWith([task("a"), task("b", { status: "completed", timeAssignedSeconds: 60 })]);
  expect(deriveView(untimed, { targetTaskId: null, showAllTasks: false }).needsTimeForNext).toBe(true);
  const timed = stateWith([task("a"), task("b", { timeAssignedSeconds: 60 })]);
  expect(deriveView(timed, { targetTaskId: null, showAllTasks: false }).needsTimeForNext).toBe(false);
  const done = stateWith([task("a", { status: "struck" })]);
  const view = deriveView(done, { targetTaskId: null, showAllTasks: false });
  expect([view.allTasksDone, view.activeTask, view.addTimeTarget]).toEqual([true, undefined, undefined]);
});
