import { describe, expect, it } from "vitest";
import { TIMINGS } from "../contract/contract";
import { nextDueMs } from "./restPace";
import { stateWith, task } from "./testing";
import type { Task } from "./types";

const NOW = 1_000_000;
const running = (remainingSeconds: number, fields: Partial<Task> = {}) =>
  stateWith([task("a", { status: "in_progress", timeAssignedSeconds: 3600, remainingSeconds, ...fields })]);

describe("when a clock nobody sees must be read", () => {
  it.each<[string, ReturnType<typeof stateWith>, number]>([
    ["nothing counting: the longest pace", stateWith([]), NOW + TIMINGS.tickPaceMostMs],
    ["a long task: the longest pace", running(1500), NOW + TIMINGS.tickPaceMostMs],
    ["within the pace: a minute before its end, for the heads-up", running(90), NOW + 30_000],
    ["in its last minute: its end, for the alert", running(20), NOW + 20_000],
    ["paused: the longest pace", running(20, { isPaused: true }), NOW + TIMINGS.tickPaceMostMs],
    ["no time left: the longest pace", running(0), NOW + TIMINGS.tickPaceMostMs],
  ])("%s", (_, state, due) => {
    expect(nextDueMs(state, NOW)).toBe(due);
  });
});
