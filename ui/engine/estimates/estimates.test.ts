import { describe, expect, it } from "vitest";
import type { HistoryEvent } from "../history";
import { task } from "../testing";
import type { Task } from "../types";
import { accuracyByDay, weekReading } from "./accuracy";
import { type Calibration, NO_CALIBRATION, calibrate, figuresFor } from "./calibration";
import { type QueueForecast, forecastQueue } from "./forecast";
import { type EstimateHint, estimateHint } from "./hint";
import { ratioDistribution, ratioQuantile } from "./ratios";

(globalThis as unknown as { process: { env: Record<string, string> } }).process.env.TZ = "Europe/Berlin";

const NOW = new Date("2026-12-18T12:00:00.000Z");
const MIN = 60;

/** A finished task `daysAgo` days before NOW: first estimate and time taken in minutes. */
function finished(
  estimate: number,
  taken: number,
  options: { daysAgo?: number; kind?: HistoryEvent["kind"]; added?: number; id?: string } = {},
): HistoryEvent {
  const { daysAgo = 1, kind = "completed", added = 0 } = options;
  const id = options.id ?? `t${estimate}-${taken}-${daysAgo}`;
  return {
    at: new Date(NOW.getTime() - daysAgo * 86_400_000).toISOString(),
    taskId: id,
    title: id,
    budgetSeconds: (estimate + added) * MIN,
    usedSeconds: taken * MIN,
    kind,
    addedSeconds: added * MIN,
    scoreChange: kind === "completed" ? 2 : 1,
  };
}

const times = (n: number, make: (i: number) => HistoryEvent) => Array.from({ length: n }, (_, i) => make(i));

describe("the ratio distribution", () => {
  it.each<[string, [number, boolean][], number | null, number | null]>([
    ["nothing recorded", [], null, null],
    [
      "all exact",
      [
        [1, false],
        [2, false],
        [3, false],
        [4, false],
        [5, false],
      ],
      3,
      4,
    ],
    // The one that ran out at 1.5 took at least that: counted as done at 1.5 the median would be 2.
    [
      "one ran out early",
      [
        [1, false],
        [1.5, true],
        [2, false],
        [3, false],
        [4, false],
      ],
      3,
      4,
    ],
    [
      "more than half ran out",
      [
        [1, false],
        [2, true],
        [2, true],
        [2, true],
      ],
      null,
      null,
    ],
    [
      "all ran out",
      [
        [1, true],
        [1, true],
      ],
      null,
      null,
    ],
  ])("%s", (_, samples, median, p80) => {
    const distribution = ratioDistribution(samples.map(([ratio, ranOut]) => ({ ratio, ranOut })));
    expect(ratioQuantile(distribution, 0.5)).toBe(median);
    expect(ratioQuantile(distribution, 0.8)).toBe(p80);
    expect(distribution.tasks).toBe(samples.length);
  });
});

describe("calibration from the record", () => {
  it.each<[string, HistoryEvent[], Partial<Record<"tasks" | "ranOut" | "median" | "p80", number | null>>]>([
    ["an empty record", [], { tasks: 0, median: null }],
    [
      "ten tasks at 1.5×",
      times(10, (i) => finished(10, 15, { id: `a${i}` })),
      { tasks: 10, median: 1.5, p80: 1.5 },
    ],
    [
      "one outlier moves neither figure",
      [...times(9, (i) => finished(20, 20 + i, { id: `b${i}` })), finished(20, 400, { id: "slow" })],
      { tasks: 10, median: 24 / 20, p80: 27 / 20 },
    ],
    [
      "all ran out",
      times(6, (i) => finished(10, 10, { kind: "ran_out", id: `c${i}` })),
      { tasks: 6, ranOut: 6, median: null },
    ],
    [
      "older than 90 days is left out",
      [...times(3, (i) => finished(10, 30, { daysAgo: 91, id: `d${i}` })), finished(10, 10)],
      { tasks: 1, median: 1 },
    ],
    ["tasks without an estimate are left out", [finished(0, 10), finished(10, 20)], { tasks: 1, median: 2 }],
    [
      "the first estimate is the budget less the time added",
      [finished(10, 25, { added: 15 })],
      { tasks: 1, median: 2.5 },
    ],
  ])("%s", (_, events, expected) => {
    expect(calibrate(events, NOW).overall).toMatchObject(expected);
  });

  it("takes off the time counted while away and kept, and drops run-outs that were given back", () => {
    const away = (givenBack: boolean, id: string): HistoryEvent => ({
      ...finished(0, 6, { id }),
      kind: "away",
      budgetSeconds: 0,
      from: "2026-12-17T10:00:00.000Z",
      until: "2026-12-17T10:06:00.000Z",
      cause: "sleep",
      givenBack,
    });
    const undone: HistoryEvent[] = [
      finished(10, 10, { kind: "ran_out", id: "u" }),
      { ...finished(10, 6, { id: "u" }), kind: "time_given_back", strikeUndone: true, scoreChange: -1 },
    ];
    const calibration = calibrate(
      [
        away(false, "kept"),
        finished(10, 16, { id: "kept" }),
        away(true, "back"),
        finished(10, 12, { id: "back" }),
        ...undone,
      ],
      NOW,
    );
    expect(calibration.overall).toMatchObject({ tasks: 2, ranOut: 0, median: 1, p80: 1.2 });
  });

  it("sorts tasks by the size of their estimate and says nothing below five in a size", () => {
    const calibration = calibrate(
      [
        ...times(5, (i) => finished(15, 30, { id: `s${i}` })),
        ...times(4, (i) => finished(16, 16, { id: `m${i}` })),
        ...times(5, (i) => finished(46, 23, { id: `l${i}` })),
      ],
      NOW,
    );
    expect(calibration.bySize.short.median).toBe(2);
    expect(calibration.bySize.medium.tasks).toBe(4);
    expect(calibration.bySize.long.median).toBe(0.5);
    expect(figuresFor(calibration, 900)).toBe(calibration.bySize.short);
    // Too few of its own size: the whole record speaks for it.
    expect(figuresFor(calibration, 1800)).toBe(calibration.overall);
    expect(
      figuresFor(
        calibrate(
          times(4, () => finished(10, 10)),
          NOW,
        ),
        600,
      ),
    ).toBeNull();
  });
});

function openTask(id: string, budgetMinutes: number | undefined, fields: Partial<Task> = {}): Task {
  const seconds = budgetMinutes === undefined ? undefined : budgetMinutes * MIN;
  return task(id, { timeAssignedSeconds: seconds, remainingSeconds: seconds, ...fields });
}

function calibrationOf(...ratios: number[]): Calibration {
  return calibrate(
    ratios.map((ratio, i) => finished(10, 10 * ratio, { id: `r${i}` })),
    NOW,
  );
}

describe("the forecast", () => {
  const queue = [openTask("a", 10), openTask("b", 5), openTask("c", 20)];

  it.each<[string, Task[], Calibration, Partial<QueueForecast>]>([
    [
      "no record: the plain sum",
      queue,
      NO_CALIBRATION,
      { tasks: 3, likelySeconds: 35 * MIN, lateSeconds: 35 * MIN, basedOn: 0 },
    ],
    [
      "every ratio 1: the plain sum",
      queue,
      calibrationOf(1, 1, 1, 1, 1),
      { likelySeconds: 35 * MIN, lateSeconds: 35 * MIN, basedOn: 5 },
    ],
    [
      "one ratio: that multiple",
      queue,
      calibrationOf(1.5, 1.5, 1.5, 1.5, 1.5, 1.5),
      { likelySeconds: 52.5 * MIN, basedOn: 6 },
    ],
    [
      "a task half done is forecast from what it has used",
      [openTask("a", 10, { remainingSeconds: 5 * MIN })],
      calibrationOf(2, 2, 2, 2, 2),
      { likelySeconds: 15 * MIN },
    ],
    [
      "a task past every recorded ratio keeps its own time left",
      [openTask("a", 10, { timeAssignedSeconds: 30 * MIN, remainingSeconds: 4 * MIN })],
      calibrationOf(1, 1, 1, 1, 1),
      { likelySeconds: 4 * MIN },
    ],
    [
      "tasks without a time are left out and counted",
      [openTask("a", 10), openTask("b", undefined), openTask("c", undefined)],
      NO_CALIBRATION,
      { tasks: 1, untimed: 2, likelySeconds: 10 * MIN },
    ],
    [
      "finished tasks are not counted",
      [openTask("a", 10, { status: "completed" }), openTask("b", 5)],
      NO_CALIBRATION,
      { tasks: 1, likelySeconds: 5 * MIN },
    ],
  ])("%s", (_, tasks, calibration, expected) => {
    expect(forecastQueue(tasks, calibration)).toMatchObject(expected);
  });

  it("is null with no open task that has a time", () => {
    expect(forecastQueue([openTask("a", undefined)], NO_CALIBRATION)).toBeNull();
    expect(forecastQueue([], NO_CALIBRATION)).toBeNull();
  });

  it("spreads the late end above the likely one, the same for the same seed", () => {
    const calibration = calibrationOf(0.8, 1, 1, 1.2, 1.5, 2, 3);
    const many = Array.from({ length: 20 }, (_, i) => openTask(`q${i}`, 10));
    const first = forecastQueue(many, calibration)!;
    expect(forecastQueue(many, calibration)).toEqual(first);
    // The sum of 20 draws lies near 20 × the mean ratio (about 1.5): between the plain sum and the worst case.
    expect(first.likelySeconds).toBeGreaterThan(200 * MIN);
    expect(first.likelySeconds).toBeLessThan(600 * MIN);
    expect(first.lateSeconds).toBeGreaterThan(first.likelySeconds);
  });
});

describe("accuracy over the days", () => {
  it("gives each day its ratio and spread, and the week against the one before", () => {
    const events = [
      finished(10, 10, { daysAgo: 0.1, id: "x" }),
      finished(10, 20, { daysAgo: 0.1, id: "y" }),
      finished(20, 25, { daysAgo: 3, id: "z" }),
      finished(10, 20, { daysAgo: 9, id: "w" }),
    ];
    const days = accuracyByDay(events, NOW, 7);
    expect(days).toHaveLength(7);
    expect(days[6]).toMatchObject({ date: "2026-12-18", tasks: 2, ratio: 1.5, low: 1, high: 2 });
    expect(days[3]).toMatchObject({ tasks: 1, ratio: 1.25, low: 1.25, high: 1.25 });
    expect(days[4]).toMatchObject({ tasks: 0, ratio: null });
    expect(weekReading(events, NOW)).toEqual({ thisWeek: 55 / 40, lastWeek: 2 });
    expect(weekReading([], NOW)).toEqual({ thisWeek: null, lastWeek: null });
  });
});

describe("the editor's hint", () => {
  const record = [
    ...times(10, (i) => finished(20, 20 + (i % 5) * 3, { id: `h${i}` })),
    ...times(4, (i) => finished(20, 20, { kind: "ran_out", id: `o${i}` })),
    ...times(4, (i) => finished(10, 12, { id: `s${i}` })),
  ];
  it.each<[string, number, Partial<EstimateHint> | null]>([
    [
      "scaled to the time set, with the run-outs said apart",
      25 * MIN,
      { minutes: 25, tookMinutes: 33, withinMinutes: 40, tasks: 14, ranOut: 4 },
    ],
    ["nothing below five tasks in the size", 10 * MIN, null],
    ["nothing without a time", 0, null],
  ])("%s", (_, seconds, expected) => {
    const hint = estimateHint(calibrate(record, NOW), seconds);
    if (expected === null) expect(hint).toBeNull();
    else expect(hint).toMatchObject(expected);
  });
});
