import { describe, expect, it } from "vitest";
import { CountedTime } from "./countedTime";
import { applyAction } from "./reducer";
import { normalizeTasks } from "./state";
import { stateWith, task } from "./testing";
import type { AppState, AwayCount, Task, TaskAction } from "./types";

const LEFT_MS = Date.parse("2024-05-01T23:50:00.000Z");
const stamp = (ms: number) => new Date(ms).toISOString();

/** A burst of `seconds` ticks from `fromMs` on, as the store applies them, with what they counted. */
function ticks(state: AppState, fromMs: number, seconds: number, counted: CountedTime): AppState {
  let current = state;
  const seenMs = fromMs + seconds * 1000;
  for (let k = 1; k <= seconds; k++) {
    const atMs = fromMs + k * 1000;
    const { state: next, outcome } = applyAction(current, { type: "tick", now: stamp(atMs) });
    if (outcome.counted) counted.record(atMs, outcome.counted, outcome.struck.length > 0, seenMs);
    current = next;
  }
  return current;
}

function giveBack(state: AppState, counts: AwayCount[], whenLeft: AppState, atMs: number) {
  const action: TaskAction = {
    type: "giveTimeBack",
    payload: { counts, statsWhenLeft: whenLeft.stats, now: stamp(atMs) },
  };
  return applyAction(state, action);
}

// What stopping the clock would have left: the time stamps of the change aside.
function comparable(state: AppState) {
  return {
    score: state.score,
    stats: state.stats,
    tasks: state.tasks.map(({ updatedAt: _u, ...rest }: Task) => rest),
  };
}

const timed = (id: string, seconds: number, fields: Partial<Task> = {}) =>
  task(id, { timeAssignedSeconds: seconds, remainingSeconds: seconds, ...fields });

describe("giving time back", () => {
  it.each<[string, Task[], number, number]>([
    ["one task losing time", [timed("a", 1500), timed("b", 600)], 1200, 0],
    ["one struck, the next counted", [timed("a", 300), timed("b", 1800)], 1200, 1],
    [
      "a catch-up striking three",
      [timed("a", 60), timed("b", 120), timed("c", 30), timed("d", 1800)],
      1200,
      3,
    ],
    ["a paused task", [timed("a", 60, { isPaused: true }), timed("b", 60)], 1200, 0],
    ["a task with no time", [task("a"), timed("b", 60)], 1200, 0],
    [
      "a struck task before the away",
      [timed("z", 60, { status: "struck", remainingSeconds: 0 }), timed("a", 90)],
      600,
      1,
    ],
  ])("%s: as if the clock had stopped when the user left", (_, queue, awaySeconds, strikes) => {
    const left = stateWith(normalizeTasks(queue), { score: 7 });
    const counted = new CountedTime(60_000);
    const back = ticks(left, LEFT_MS, awaySeconds, counted);
    expect(back.score - left.score).toBe(strikes);

    const returnedMs = LEFT_MS + awaySeconds * 1000;
    const { state: given, outcome } = giveBack(back, counted.between(LEFT_MS, returnedMs), left, returnedMs);

    expect(comparable(given)).toEqual(comparable(left));
    expect(outcome.scoreChange).toBe(-strikes);
    expect(outcome.givenBack.filter((g) => g.strikeUndone)).toHaveLength(strikes);
  });

  it("counts a clock set back, then forward again, once: only the step forward is given back", () => {
    const left = stateWith([timed("a", 4 * 3600)]);
    const counted = new CountedTime(2 * 3600_000);
    let state = ticks(left, LEFT_MS, 60, counted); // a minute of real time
    const backMs = LEFT_MS + 60_000 - 3600_000; // the clock set back an hour
    state = ticks(state, backMs, 30, counted); // half a minute of real time
    state = ticks(state, backMs + 30_000, 3600, counted); // set forward: the hour handed over at once
    // The step forward as the host tells it: from just after the last reading to now.
    const counts = counted.between(backMs + 30_000, LEFT_MS + 90_000);
    expect(counts).toEqual([{ taskId: "a", seconds: 3600 }]);
    const { state: given } = giveBack(state, counts, left, LEFT_MS + 91_000);
    expect(given.tasks[0]!.remainingSeconds).toBe(4 * 3600 - 90);
  });

  it("keeps what happened after the return: seconds counted since, a task added", () => {
    const left = stateWith(normalizeTasks([timed("a", 100), timed("b", 600)]));
    const counted = new CountedTime(60_000);
    const back = ticks(left, LEFT_MS, 300, counted); // a struck at 100 s, b counted 200 s
    const returnedMs = LEFT_MS + 300_000;
    const counts = counted.between(LEFT_MS, returnedMs);
    let later = ticks(back, returnedMs, 20, counted);
    later = applyAction(later, {
      type: "addTask",
      payload: { id: "c", title: "After", seconds: 60, now: stamp(returnedMs + 20_000) },
    }).state;

    const { state: given } = giveBack(later, counts, left, returnedMs + 21_000);
    expect(given.tasks.map((t) => [t.id, t.status, t.remainingSeconds])).toEqual([
      ["a", "in_progress", 100],
      ["b", "pending", 580],
      ["c", "pending", 60],
    ]);
    expect(given.score).toBe(0);
    expect(given.stats).toEqual(left.stats);
  });

  it("takes strikes off the counters but keeps a completion made since", () => {
    const left = stateWith([timed("a", 10), timed("b", 600), task("c")], {
      stats: { totalCompleted: 4, todayCompleted: 2, lastCompletionDate: "2024-05-01" },
    });
    const counted = new CountedTime(60_000);
    const back = ticks(left, LEFT_MS, 40, counted);
    const counts = counted.between(LEFT_MS, LEFT_MS + 40_000);
    const completed = applyAction(back, { type: "manualComplete", now: stamp(LEFT_MS + 41_000) }).state;
    const { state: given } = giveBack(completed, counts, left, LEFT_MS + 42_000);
    expect(given.stats).toEqual({ totalCompleted: 5, todayCompleted: 3, lastCompletionDate: "2024-05-01" });
    expect(given.score).toBe(2);
  });

  it("restores yesterday's counters when a strike after midnight is given back", () => {
    const left = stateWith([timed("a", 900)], {
      stats: { totalCompleted: 4, todayCompleted: 2, lastCompletionDate: "2024-05-01" },
    });
    const counted = new CountedTime(60_000);
    const back = ticks(left, LEFT_MS, 1200, counted); // struck at 00:05 on the 2nd
    expect(back.stats).toEqual({ totalCompleted: 5, todayCompleted: 1, lastCompletionDate: "2024-05-02" });
    const { state: given } = giveBack(
      back,
      counted.between(LEFT_MS, LEFT_MS + 1_200_000),
      left,
      LEFT_MS + 1_200_000,
    );
    expect(given.stats).toEqual(left.stats);
  });
});

describe("CountedTime", () => {
  it("sums an absence as it goes and leaves out seconds counted after the return", () => {
    const counted = new CountedTime(60_000);
    const left = stateWith([timed("a", 30), timed("b", 600)]);
    ticks(left, LEFT_MS, 10, counted);
    counted.begin(LEFT_MS + 5_500); // idle since the last input, noticed later
    ticks(stateWith([timed("a", 20), timed("b", 600)]), LEFT_MS + 10_000, 40, counted);
    expect(counted.end(LEFT_MS + 45_000)).toEqual([
      { taskId: "a", seconds: 25, struckOn: "2024-05-01" },
      { taskId: "b", seconds: 15 },
    ]);
    expect(counted.absent).toBe(false);
  });

  it("forgets seconds older than it keeps, but not a burst just counted", () => {
    const counted = new CountedTime(60_000);
    for (let k = 1; k <= 10; k++) counted.record(k * 1000, "a", false, k * 1000);
    counted.record(11_000, "b", false, 200_000);
    expect(counted.between(0, Infinity)).toEqual([{ taskId: "b", seconds: 1 }]);
    for (let k = 12; k <= 7211; k++) counted.record(k * 1000, "b", false, 200_001);
    expect(counted.between(5_000, Infinity)).toEqual([{ taskId: "b", seconds: 7201 }]);
  });
});
