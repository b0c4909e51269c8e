import { describe, expect, it } from "vitest";
import { readChange } from "./changes";
import { type DeviceRecord, mergeRecords, readDeviceLog } from "./deviceLog";
import { folderFile } from "./folderNames";
import { type Hlc, afterSeeing, compareStamps, nextStamp, parseStamp, stampText } from "./hlc";
import { seededRandom } from "../seededRandom";
import { budgetReachedAt, clippedAt, countedSeconds, unionOf } from "./intervals";

const A = "a".repeat(16);
const B = "b".repeat(16);

describe("the hybrid logical clock", () => {
  it("orders a device's own changes as made, whatever its clock does", () => {
    // The clock steps back five minutes between the second and third change.
    const nows = [1_000_000, 1_000_000, 700_000, 700_001, 1_000_500];
    const stamps: Hlc[] = [];
    for (const now of nows) stamps.push(nextStamp(stamps.at(-1) ?? null, now, A));
    for (let i = 1; i < stamps.length; i++) expect(compareStamps(stamps[i - 1]!, stamps[i]!)).toBeLessThan(0);
    expect(stamps.map((s) => [s.wallMs, s.counter])).toEqual([
      [1_000_000, 0],
      [1_000_000, 1],
      [1_000_000, 2],
      [1_000_000, 3],
      [1_000_500, 0],
    ]);
  });

  it("stamps a change after everything the device had seen, even from a clock ahead of its own", () => {
    const theirs = nextStamp(null, 2_000_000, B); // B's clock is 1,000 s ahead
    const seen = afterSeeing(nextStamp(null, 1_000_000, A), theirs, A);
    const mine = nextStamp(seen, 1_000_100, A);
    expect(compareStamps(theirs, mine)).toBeLessThan(0);
    expect(afterSeeing(mine, nextStamp(null, 5, B), A)).toBe(mine);
  });

  it.each<[string, unknown, Hlc | null]>([
    [
      "its own text",
      stampText({ wallMs: 1_734_567_890_123, counter: 7, device: A }),
      { wallMs: 1_734_567_890_123, counter: 7, device: A },
    ],
    ["a short device id", "001734567890123-000007-abc", null],
    ["a path in the device", `001734567890123-000007-../${A}`, null],
    ["not text", 17, null],
  ])("reads %s", (_, text, stamp) => {
    expect(parseStamp(text)).toEqual(stamp);
  });

  it("writes text that sorts as the stamps do", () => {
    const stamps = [
      nextStamp(null, 10, B),
      { wallMs: 10, counter: 12, device: A },
      nextStamp(null, 9, A),
      nextStamp(null, 10, A),
    ].sort(compareStamps);
    const texts = stamps.map(stampText);
    expect([...texts].sort()).toEqual(texts);
  });
});

describe("time counted on two machines", () => {
  const s = (from: number, until: number) => ({ fromMs: from * 1000, untilMs: until * 1000 });
  it.each<[string, ReturnType<typeof s>[], number, number | null]>([
    ["nothing counted", [], 0, null],
    ["one machine", [s(0, 30)], 30, 20_000],
    ["the same seconds on both count once", [s(0, 30), s(10, 40)], 40, 20_000],
    ["apart, both count", [s(0, 10), s(20, 35)], 25, 30_000],
    ["touching intervals join", [s(0, 10), s(10, 20)], 20, 20_000],
    ["an empty or backward interval counts nothing", [s(5, 5), s(9, 3)], 0, null],
  ])("%s", (_, intervals, seconds, reached) => {
    expect(countedSeconds(intervals)).toBe(seconds);
    expect(budgetReachedAt(intervals, 20)).toBe(reached);
  });

  it("counts nothing after a completion", () => {
    expect(clippedAt([s(0, 10), s(20, 40)], 30_000)).toEqual([s(0, 10), s(20, 30)]);
    expect(unionOf([s(20, 40), s(0, 10), s(5, 25)])).toEqual([s(0, 40)]);
  });
});

function line(device: string, seq: number, wallMs: number, body: object = { type: "add" }): string {
  return JSON.stringify({
    device,
    seq,
    stamp: stampText({ wallMs, counter: 0, device }),
    kind: "change",
    body,
  });
}

describe("a device's log as the sync engine delivers it", () => {
  it("reads whole lines, lets a cut-short last line wait, and refuses damaged ones with their reasons", () => {
    const text = [
      line(A, 1, 100),
      "{not json",
      line(B, 2, 200),
      JSON.stringify({
        device: A,
        seq: 0,
        stamp: stampText({ wallMs: 1, counter: 0, device: A }),
        kind: "change",
        body: {},
      }),
      JSON.stringify({
        device: A,
        seq: 3,
        stamp: stampText({ wallMs: 1, counter: 0, device: B }),
        kind: "change",
        body: {},
      }),
      JSON.stringify({ device: "../../etc", seq: 4, stamp: "x", kind: "change", body: {} }),
      line(A, 5, 500),
      line(A, 6, 600).slice(0, 20),
    ].join("\n");
    const reading = readDeviceLog(text, A);
    expect(reading.records.map((r) => r.seq)).toEqual([1, 5]);
    expect(reading.waiting).toBe(20);
    expect(reading.refused).toEqual([
      "line 2: not JSON",
      "line 3: device: another device's record",
      "line 4: seq: not a whole number from 1",
      "line 5: stamp: not this device's stamp",
      "line 6: device: not a device id",
    ]);
  });

  it("merges to one order whatever arrived twice, late, or as a conflict copy", () => {
    const a = readDeviceLog([line(A, 1, 100), line(A, 2, 300), line(A, 3, 300)].join("\n") + "\n").records;
    const b = readDeviceLog([line(B, 1, 200), line(B, 2, 300)].join("\n") + "\n").records;
    const early = readDeviceLog(line(A, 1, 100) + "\n").records; // a copy from before A's last writes
    const expected = mergeRecords([a, b]);
    const order = (records: DeviceRecord[]) => records.map((r) => `${r.device[0]}${r.seq}`);
    expect(order(expected)).toEqual(["a1", "b1", "a2", "a3", "b2"]);
    for (const deliveries of [
      [b, a],
      [a, early, b],
      [early, b, a, a],
      [b, early, a, b],
    ]) {
      expect(order(mergeRecords(deliveries))).toEqual(order(expected));
    }
    // A backup restored on A wrote its seq 2 again, differently: both stay.
    const restored = readDeviceLog(line(A, 2, 250, { type: "edit" }) + "\n").records;
    expect(order(mergeRecords([a, b, restored]))).toEqual(["a1", "b1", "a2", "a2", "a3", "b2"]);
  });
});

describe("the files of the sync folder", () => {
  const stamp = stampText({ wallMs: 1_734_567_890_123, counter: 0, device: A });
  it.each<[string, string, object | null]>([
    ["a log", `devices/${A}/log-1.jsonl`, { device: A, kind: "log", firstSeq: 1, conflictCopy: false }],
    [
      "a conflict copy of a log",
      `devices/${A}/log-10001.sync-conflict-20261218-101500-ABCDEFG.jsonl`,
      { device: A, kind: "log", firstSeq: 10001, conflictCopy: true },
    ],
    [
      "a snapshot",
      `devices/${A}/snapshot-${stamp}.json`,
      { device: A, kind: "snapshot", stamp, conflictCopy: false },
    ],
    ["the device's name", `devices/${B}/device.json`, { device: B, kind: "name", conflictCopy: false }],
    ["a path out of the folder", `devices/../${A}/log-1.jsonl`, null],
    ["a device id that isn't one", "devices/ABC/log-1.jsonl", null],
    ["a deeper file", `devices/${A}/x/log-1.jsonl`, null],
    ["a log numbered 0", `devices/${A}/log-0.jsonl`, null],
    ["a half-written temporary file", `devices/${A}/.log-1.jsonl.tmp`, null],
    ["anything else", "README.txt", null],
  ])("%s", (_, path, file) => {
    expect(folderFile(path)).toEqual(file);
  });
});

describe("a change record's body", () => {
  it.each<[string, Record<string, unknown>, unknown]>([
    [
      "tasks added, with and without a time",
      {
        type: "addTasks",
        tasks: [
          { id: "t1", title: "Write", seconds: 600 },
          { id: "t2", title: "Read", seconds: null },
        ],
      },
      {
        type: "addTasks",
        tasks: [
          { id: "t1", title: "Write", seconds: 600 },
          { id: "t2", title: "Read", seconds: null },
        ],
      },
    ],
    ["a completion", { type: "manualComplete", taskId: "t1" }, { type: "manualComplete", taskId: "t1" }],
    [
      "a title's control characters taken out",
      {
        type: "updateTask",
        taskId: "t1",
        title: "A\u0000B\tC",
        seconds: 60,
        was: { title: "A", seconds: null },
      },
      { type: "updateTask", taskId: "t1", title: "AB C", seconds: 60, was: { title: "A", seconds: null } },
    ],
    [
      "a change this version doesn't know",
      { type: "teleport", taskId: "t1" },
      "type: not a change this version knows",
    ],
    ["no type", { taskId: "t1" }, "type: missing"],
    ["an id with a control character", { type: "pauseTask", taskId: "t\u0007" }, "taskId: not a task id"],
    [
      "an empty title",
      { type: "updateTask", taskId: "t1", title: " \u0000", seconds: null },
      "title: not a title",
    ],
    [
      "no time at all to add",
      { type: "addTime", taskId: "t1", seconds: 0 },
      "seconds: not a time from 1 to 31622400 s",
    ],
    [
      "too much time",
      { type: "addTime", taskId: "t1", seconds: 99_999_999_999 },
      "seconds: not a time from 1 to 31622400 s",
    ],
    ["a list that isn't one", { type: "deleteTasks", taskIds: "t1" }, "taskIds: not a list of task ids"],
    [
      "a give-back that ends before it began",
      {
        type: "giveTimeBack",
        counts: [{ taskId: "t1", seconds: 5 }],
        fromMs: 1_766_000_100_000,
        untilMs: 1_766_000_000_000,
      },
      "untilMs: not after fromMs",
    ],
    [
      "a joined task with a status no one writes",
      {
        type: "join",
        joined: {
          tasks: [{ id: "t1", title: "T", createdAt: "x", updatedAt: "x", status: "gone", history: [] }],
          score: 0,
          stats: { totalCompleted: 0, todayCompleted: 0 },
        },
      },
      "joined.tasks[0].status: not one of pending, in_progress, completed, struck",
    ],
    [
      "a bad item in a list",
      { type: "giveTimeBack", counts: [{ taskId: "t1", seconds: 5 }, { taskId: "t2" }] },
      "counts[1].seconds: missing",
    ],
    [
      "an inherited key isn't a field",
      JSON.parse('{"type":"manualComplete","__proto__":{"taskId":"t1"}}'),
      "taskId: missing",
    ],
  ])("%s", (_, body, expected) => {
    expect(readChange(body)).toEqual(expected);
  });
});

describe("whatever the sync engine does with the files", () => {
  it("gives the same records in the same order from every delivery (200 seeded rounds)", () => {
    const random = seededRandom(7);
    const devices = [A, B, "c".repeat(16)];
    // Each device's whole log, as it finally is.
    const logs = devices.map(
      (device, d) =>
        Array.from({ length: 20 }, (_, i) =>
          line(device, i + 1, 1_000 + i * 10 + d * 3, { type: "add", n: i }),
        ).join("\n") + "\n",
    );
    const expected = mergeRecords(logs.map((text) => readDeviceLog(text).records)).map(
      (r) => `${r.device}${r.seq}`,
    );
    for (let round = 0; round < 200; round++) {
      const deliveries: DeviceRecord[][] = [];
      for (const text of logs) {
        // The whole file at last, and before it copies cut anywhere, twice, late or as conflict copies.
        for (let copies = Math.floor(random() * 4); copies > 0; copies--) {
          deliveries.push(readDeviceLog(text.slice(0, Math.floor(random() * text.length))).records);
        }
        deliveries.push(readDeviceLog(text).records);
      }
      for (let i = deliveries.length - 1; i > 0; i--) {
        const j = Math.floor(random() * (i + 1));
        [deliveries[i], deliveries[j]] = [deliveries[j]!, deliveries[i]!];
      }
      expect(mergeRecords(deliveries).map((r) => `${r.device}${r.seq}`)).toEqual(expected);
    }
  });
});
