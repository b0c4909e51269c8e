import { describe, expect, it } from "vitest";
import {
  type HistoryEvent,
  MAX_HISTORY_TITLE_BYTES,
  finishedToday,
  historyEntriesFor,
  historySince,
  historyTitle,
  summarizeDays,
} from "./history";
import { applyAction } from "./reducer";
import { T1, stateWith, task } from "./testing";
import type { AppState, TaskAction } from "./types";

// Figures are per day in the user's local time; pin one with a clock change.
(globalThis as unknown as { process: { env: Record<string, string> } }).process.env.TZ = "Europe/Berlin";

function entriesOf(state: AppState, ...actions: TaskAction[]) {
  const entries = [];
  for (const action of actions) {
    const applied = applyAction(state, action);
    entries.push(...historyEntriesFor(applied.outcome));
    state = applied.state;
  }
  return entries;
}

const tick: TaskAction = { type: "tick", now: T1 };
const queue = () =>
  stateWith([
    task("a", {
      title: "Write",
      status: "in_progress",
      timeAssignedSeconds: 1500,
      remainingSeconds: 2,
      history: [{ type: "add_time", amountSeconds: 300, at: T1 }],
    }),
    task("b", { title: "Read", timeAssignedSeconds: 60, remainingSeconds: 1 }),
    task("c", { title: "Call", timeAssignedSeconds: 120, remainingSeconds: 1 }),
    task("d", { title: "Rest", timeAssignedSeconds: 600, remainingSeconds: 600 }),
  ]);

describe("the entries each action makes", () => {
  it.each<[string, TaskAction[], object[]]>([
    ["a plain tick", [tick], []],
    [
      "a completion by hand",
      [tick, { type: "manualComplete", now: T1 }],
      [
        {
          taskId: "a",
          kind: "completed",
          budgetSeconds: 1500,
          usedSeconds: 1499,
          addedSeconds: 300,
          scoreChange: 2,
        },
      ],
    ],
    [
      "running out",
      [tick, tick],
      [
        {
          taskId: "a",
          kind: "ran_out",
          budgetSeconds: 1500,
          usedSeconds: 1500,
          addedSeconds: 300,
          scoreChange: 1,
        },
      ],
    ],
    [
      "a catch-up that strikes three",
      [tick, tick, tick, tick],
      [
        { taskId: "a", kind: "ran_out", scoreChange: 1 },
        { taskId: "b", kind: "ran_out", usedSeconds: 60, addedSeconds: 0, scoreChange: 1 },
        { taskId: "c", kind: "ran_out", usedSeconds: 120, scoreChange: 1 },
      ],
    ],
    [
      "time added",
      [{ type: "addTime", payload: { taskId: "d", seconds: 300, now: T1 } }],
      [
        {
          taskId: "d",
          kind: "time_added",
          budgetSeconds: 900,
          usedSeconds: 0,
          addedSeconds: 300,
          scoreChange: -1,
        },
      ],
    ],
    [
      "a raised budget in the editor",
      [{ type: "updateTask", payload: { taskId: "d", title: "Rest", seconds: 720, now: T1 } }],
      [{ taskId: "d", kind: "time_added", budgetSeconds: 720, addedSeconds: 120, scoreChange: -1 }],
    ],
    [
      "a lowered budget",
      [{ type: "updateTask", payload: { taskId: "d", title: "Rest", seconds: 60, now: T1 } }],
      [],
    ],
    [
      "a delete",
      [{ type: "deleteTasks", payload: { taskIds: ["a"], now: T1 } }],
      [
        {
          taskId: "a",
          title: "Write",
          kind: "deleted",
          budgetSeconds: 1500,
          usedSeconds: 1498,
          scoreChange: 0,
        },
      ],
    ],
    ["a delete of no task", [{ type: "deleteTasks", payload: { taskIds: ["zz"], now: T1 } }], []],
    [
      "time given back after a run-out while away",
      [
        tick,
        tick,
        {
          type: "giveTimeBack",
          payload: {
            counts: [
              { taskId: "a", seconds: 2, struckOn: "2024-05-01" },
              { taskId: "b", seconds: 0 },
            ],
            statsWhenLeft: queue().stats,
            now: T1,
          },
        },
      ],
      [
        { taskId: "a", kind: "ran_out", scoreChange: 1 },
        { taskId: "a", kind: "time_given_back", usedSeconds: 2, scoreChange: -1, strikeUndone: true },
        { taskId: "b", kind: "time_given_back", usedSeconds: 0, scoreChange: 0, strikeUndone: false },
      ],
    ],
  ])("%s", (_, actions, expected) => {
    const entries = entriesOf(queue(), ...actions);
    expect(entries).toHaveLength(expected.length);
    expected.forEach((fields, i) => expect(entries[i]).toMatchObject(fields));
  });
});

function event(at: string, fields: Partial<HistoryEvent>): HistoryEvent {
  return {
    at,
    taskId: "x",
    title: "Task",
    budgetSeconds: 0,
    usedSeconds: 0,
    kind: "completed",
    addedSeconds: 0,
    scoreChange: 0,
    ...fields,
  };
}

describe("the days' figures", () => {
  // 2026-12-17 00:30 in Berlin is 2026-12-16 23:30 UTC.
  const now = new Date("2026-12-17T12:00:00.000Z");
  const events = [
    event("2026-12-16T22:59:00.000Z", {
      kind: "completed",
      scoreChange: 2,
      budgetSeconds: 600,
      usedSeconds: 540,
    }),
    event("2026-12-16T23:30:00.000Z", {
      kind: "completed",
      title: "After midnight",
      scoreChange: 2,
      budgetSeconds: 1500,
      usedSeconds: 1400,
      addedSeconds: 300,
    }),
    event("2026-12-17T08:00:00.000Z", { kind: "time_added", scoreChange: -1, addedSeconds: 300 }),
    event("2026-12-17T09:00:00.000Z", {
      kind: "ran_out",
      title: "Ran out",
      scoreChange: 1,
      budgetSeconds: 900,
      usedSeconds: 900,
    }),
    event("2026-12-17T10:00:00.000Z", { kind: "deleted", budgetSeconds: 600, usedSeconds: 100 }),
    event("2026-12-10T12:00:00.000Z", { kind: "completed", scoreChange: 2 }), // eight days back
  ];

  it("counts each event on its local day, today last", () => {
    const days = summarizeDays(events, now);
    expect(days.map((d) => d.date)).toEqual([
      "2026-12-11",
      "2026-12-12",
      "2026-12-13",
      "2026-12-14",
      "2026-12-15",
      "2026-12-16",
      "2026-12-17",
    ]);
    expect(days[5]).toEqual({
      date: "2026-12-16",
      doneByHand: 1,
      ranOut: 0,
      budgetedSeconds: 600,
      usedSeconds: 540,
      overrunSeconds: 0,
      score: 2,
    });
    // The box of "After midnight" was 20 minutes before 5 were added; it took 23:20.
    expect(days[6]).toEqual({
      date: "2026-12-17",
      doneByHand: 1,
      ranOut: 1,
      budgetedSeconds: 1200 + 900,
      usedSeconds: 1400 + 900,
      overrunSeconds: 200,
      score: 2 - 1 + 1,
    });
    expect(days.slice(0, 5).every((d) => d.score === 0 && d.doneByHand === 0)).toBe(true);
  });

  it("lists today's finished tasks, latest first, estimate against actual", () => {
    expect(finishedToday(events, now)).toEqual([
      {
        at: "2026-12-17T09:00:00.000Z",
        title: "Ran out",
        kind: "ran_out",
        estimateSeconds: 900,
        usedSeconds: 900,
      },
      {
        at: "2026-12-16T23:30:00.000Z",
        title: "After midnight",
        kind: "completed",
        estimateSeconds: 1200,
        usedSeconds: 1400,
      },
    ]);
  });

  it("leaves out a run-out that was given back, with the give-back's point", () => {
    const ranOut = event("2026-12-17T09:00:00.000Z", {
      taskId: "r",
      kind: "ran_out",
      scoreChange: 1,
      budgetSeconds: 900,
      usedSeconds: 900,
    });
    const givenBack = event("2026-12-17T09:30:00.000Z", {
      taskId: "r",
      kind: "time_given_back",
      scoreChange: -1,
      usedSeconds: 600,
      strikeUndone: true,
    });
    const away = event("2026-12-17T09:30:00.000Z", {
      kind: "away",
      taskId: "r",
      usedSeconds: 1200,
      from: "2026-12-17T08:50:00.000Z",
      until: "2026-12-17T09:10:00.000Z",
      cause: "sleep",
      givenBack: true,
    });
    const others = events.filter((e) => e.kind !== "ran_out");
    const withGiveBack = [...others, ranOut, away, givenBack];
    expect(summarizeDays(withGiveBack, now)).toEqual(summarizeDays(others, now));
    expect(finishedToday(withGiveBack, now)).toEqual(finishedToday(others, now));
    // A give-back that undid no run-out keeps its figures: only its own point.
    const kept = [...others, ranOut, { ...givenBack, strikeUndone: false, scoreChange: 0 }];
    expect(summarizeDays(kept, now)[6]!.ranOut).toBe(1);
  });

  it("asks the host for the log from local midnight six days back", () => {
    expect(historySince(now)).toBe("2026-12-10T23:00:00.000Z");
    // Across the spring clock change the days stay whole days.
    expect(historySince(new Date("2027-03-30T12:00:00.000Z"))).toBe("2027-03-23T23:00:00.000Z");
  });
});

describe("historyTitle", () => {
  const bytes = (text: string) => new TextEncoder().encode(text).length;
  it.each([
    ["a short title", "x".repeat(20), 20],
    ["ASCII at the limit", "x".repeat(MAX_HISTORY_TITLE_BYTES), MAX_HISTORY_TITLE_BYTES],
    ["ASCII past it", "x".repeat(MAX_HISTORY_TITLE_BYTES + 1), MAX_HISTORY_TITLE_BYTES],
    ["emoji (4 bytes, 2 units) past it", "\u{1F600}".repeat(3000), 9999],
    ["accents past it", "\u00e9".repeat(6000), 9999],
  ])("%s", (_name, title, expectedBytes) => {
    const kept = historyTitle(title);
    expect(bytes(kept)).toBe(expectedBytes);
    if (kept !== title) {
      expect(kept.endsWith("\u2026")).toBe(true);
      expect(title.startsWith(kept.slice(0, -1))).toBe(true);
      expect(kept).not.toMatch(/[\uD800-\uDBFF]\u2026$/); // never half a pair
    }
  });
});
