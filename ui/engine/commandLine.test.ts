import { describe, expect, it, vi } from "vitest";
import { type CommandTarget, PROGRESS_LINES, answerCommand, answerOnceSaved } from "./commandLine";
import { statusLine, statusObject } from "./panelStatus";
import { stateWith, task } from "./testing";
import type { AppState } from "./types";

const running = stateWith(
  [
    task("done", { status: "completed" }),
    task("a", {
      title: "Write the report",
      status: "in_progress",
      timeAssignedSeconds: 1800,
      remainingSeconds: 1453,
    }),
    task("b", { title: "Untimed" }),
  ],
  { score: 7 },
);

function target(state: AppState, save: () => Promise<void> = async () => {}) {
  const calls: string[] = [];
  const t: CommandTarget = {
    state,
    away: false,
    forecast: null,
    catchUp: () => {},
    saveNow: () => {
      calls.push("save");
      return save();
    },
    addTasks: vi.fn((tasks) => {
      for (const { title, seconds } of tasks) calls.push(`add ${title} ${seconds ?? "-"}`);
      return true;
    }),
    completeActiveTask: () => calls.push("complete"),
    pauseTask: (id) => calls.push(`pause ${id}`),
    resumeTask: (id) => calls.push(`resume ${id}`),
    addTime: (id, seconds) => calls.push(`add time ${id} ${seconds}`),
    seeSpotlight: () => calls.push("spotlight"),
    enterFocusMode: () => calls.push("focus"),
  };
  return { t, calls };
}

describe("status", () => {
  it.each([
    ["a running task", running, "Write the report 24:13"],
    [
      "a paused one",
      stateWith([
        task("a", { title: "Write", timeAssignedSeconds: 60, remainingSeconds: 5, isPaused: true }),
      ]),
      "Write 00:05 (paused)",
    ],
    ["a task without time", stateWith([task("b", { title: "Untimed" })]), "Untimed"],
    ["nothing open", stateWith([task("x", { status: "struck" })]), "No active task"],
  ])("%s", (_, state, line) => {
    expect(statusLine(state)).toBe(line);
  });

  it("says when the user is away", () => {
    expect(statusLine(running, true)).toBe("Write the report 24:13 (away)");
    expect(statusLine(stateWith([]), true)).toBe("No active task (away)");
    expect(statusObject(running, true).away).toBe(true);
  });

  it("as JSON for panel bars", () => {
    expect(statusObject(running)).toEqual({
      title: "Write the report",
      remainingSeconds: 1453,
      paused: false,
      away: false,
      score: 7,
      tasksLeft: 2,
    });
    expect(statusObject(stateWith([]))).toEqual({
      title: null,
      remainingSeconds: null,
      paused: false,
      away: false,
      score: 0,
      tasksLeft: 0,
    });
    const { t } = target(running);
    expect(
      JSON.parse(answerCommand({ id: 1, command: "status", json: true }, t).output).remainingSeconds,
    ).toBe(1453);
  });
});

describe("answerCommand", () => {
  it.each([
    ["complete", { exitCode: 0, output: "Completed: Write the report" }, ["complete"]],
    ["pause", { exitCode: 0, output: "Paused: Write the report" }, ["pause a"]],
    ["resume", { exitCode: 0, output: "Not paused: Write the report" }, []],
    ["spotlight", { exitCode: 0, output: "Spotlight on: Write the report" }, ["spotlight"]],
    ["focus", { exitCode: 0, output: "Focus mode: Write the report" }, ["focus"]],
    ["add-five-minutes", { exitCode: 0, output: "Added 5 minutes: Write the report" }, ["add time a 300"]],
    ["dance", { exitCode: 1, output: "Unknown command: dance" }, []],
  ])("%s acts through the buttons' operations", (command, answer, expectedCalls) => {
    const { t, calls } = target(running);
    expect(answerCommand({ id: 1, command }, t)).toEqual(answer);
    expect(calls).toEqual(expectedCalls);
  });

  it("refuses what needs an active task when none is open", () => {
    for (const command of ["complete", "pause", "resume", "spotlight", "focus", "add-five-minutes"]) {
      const { t, calls } = target(stateWith([]));
      expect(answerCommand({ id: 1, command }, t)).toEqual({ exitCode: 1, output: "No active task" });
      expect(calls).toEqual([]);
    }
  });

  it("acts from the tray's menu only on the task that menu showed", () => {
    for (const command of ["complete", "pause", "resume", "add-five-minutes"]) {
      const { t, calls } = target(running);
      expect(answerCommand({ id: 1, command, taskId: "b" }, t)).toEqual({
        exitCode: 1,
        output: "That task is no longer the active one",
      });
      expect(calls).toEqual([]);
    }
    const { t, calls } = target(running);
    expect(answerCommand({ id: 1, command: "complete", taskId: "a" }, t).exitCode).toBe(0);
    expect(calls).toEqual(["complete"]);
  });

  it("adds lines in the import format and says what the import says", () => {
    const { t, calls } = target(running);
    expect(answerCommand({ id: 1, command: "add", lines: ["Write [25:00]", "", "Call mum"] }, t)).toEqual({
      exitCode: 0,
      output: "Successfully added 2 tasks!",
    });
    expect(calls).toEqual(["add Write 1500", "add Call mum -"]);
    expect(answerCommand({ id: 2, command: "add", lines: ["", "  "] }, target(running).t)).toEqual({
      exitCode: 1,
      output: "No valid tasks found.",
    });
  });
});

describe("a request id", () => {
  it("adds its tasks once, under ids made from it, however often it comes", () => {
    const added: string[] = [];
    const { t } = target(running);
    t.addTasks = (tasks, ids) => {
      added.push(...(ids ?? []));
      return true;
    };
    const request = { id: 1, command: "add", lines: ["One", "Two"], requestId: "nightly-42" };
    const done = { exitCode: 0, output: "Successfully added 2 tasks!" };
    expect(answerCommand(request, t)).toEqual(done);
    expect(added).toHaveLength(2);
    for (const id of added)
      expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(added[0]).not.toBe(added[1]);

    // Sent again once its tasks are in the queue (after a restart, say).
    const withThem: CommandTarget = {
      ...t,
      state: stateWith([...running.tasks, task(added[0]!), task(added[1]!)]),
    };
    expect(answerCommand({ ...request, id: 2 }, withThem)).toEqual(done);
    expect(added).toHaveLength(2);

    expect(answerCommand({ ...request, id: 3, requestId: "nightly-43" }, withThem)).toEqual(done);
    expect(added).toHaveLength(4);
    expect(added.slice(2)).not.toContain(added[0]);
  });
});

describe("answerOnceSaved", () => {
  it.each([
    ["complete", "Completed: Write the report", ["complete", "save"]],
    ["pause", "Paused: Write the report", ["pause a", "save"]],
    ["add-five-minutes", "Added 5 minutes: Write the report", ["add time a 300", "save"]],
    ["status", "Write the report 24:13", []],
    ["spotlight", "Spotlight on: Write the report", ["spotlight"]],
  ])(
    "%s answers after the save that holds its change, when it changed the tasks",
    async (command, output, calls) => {
      const { t, calls: made } = target(running);
      expect(await answerOnceSaved({ id: 1, command }, t)).toEqual({ exitCode: 0, output });
      expect(made).toEqual(calls);
    },
  );

  it("a change that couldn't be saved is a failure, never an acknowledgement", async () => {
    const { t } = target(running, async () => {
      throw "Failed to save state: Failed to write temp state file: No space left on device";
    });
    expect(await answerOnceSaved({ id: 1, command: "add", lines: ["Write"] }, t)).toEqual({
      exitCode: 1,
      output:
        "Quorvelle couldn't save this change: Failed to save state: Failed to write temp state file: No space left on device",
    });
  });

  it("an add past the task file's limit adds nothing and fails", async () => {
    const { t, calls } = target(running);
    t.addTasks = () => false;
    expect(await answerOnceSaved({ id: 1, command: "add", lines: ["Write"] }, t)).toEqual({
      exitCode: 1,
      output: "These tasks would make your task file larger than it may be, so none were added.",
    });
    expect(calls).toEqual([]);
  });

  it("says a long add is at work before it starts", async () => {
    const progress: string[] = [];
    const lines = Array.from({ length: PROGRESS_LINES }, (_, i) => `Task ${i}`);
    await answerOnceSaved({ id: 1, command: "add", lines }, target(running).t, (text) => progress.push(text));
    await answerOnceSaved({ id: 2, command: "add", lines: ["One"] }, target(running).t, (text) =>
      progress.push(text),
    );
    expect(progress).toEqual([`Adding ${PROGRESS_LINES} lines\u2026`]);
  });
});
