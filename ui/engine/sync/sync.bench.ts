// Merging the folder: 10,000 records from three devices, and a year of one
// user's records (what start-up replays when no snapshot bounds it).
import { bench, describe } from "vitest";
import type { SyncChange } from "./changes";
import { type DeviceRecord, mergeRecords, readDeviceLog } from "./deviceLog";
import { DeviceWriter, recordLine } from "./deviceWriter";
import { RECORDS_PER_LOG_FILE } from "./folderRecords";
import { emptyState, replay } from "./replay";
import { readSnapshot, snapshotText } from "./snapshot";

const T0 = Date.UTC(2026, 0, 1, 8, 0, 0);

/**
 * A working day's records on `devices` devices, for `days` days: tasks
 * added, counted a minute at a time on whichever machine is in use, some
 * edited, most completed. Each device's log as its file's text.
 */
function workingDays(devices: number, days: number, tasksPerDay: number): string[] {
  const writers = Array.from({ length: devices }, (_, d) => new DeviceWriter(`device${d}`.padEnd(16, "0")));
  const logs: DeviceRecord[][] = writers.map(() => []);
  let id = 0;
  for (let day = 0; day < days; day++) {
    const start = T0 + day * 86_400_000;
    for (let n = 0; n < tasksPerDay; n++) {
      const d = n % devices;
      const writer = writers[d]!;
      const at = start + n * 30 * 60_000;
      const taskId = `task-${++id}`;
      const change = (c: SyncChange, ms: number) => logs[d]!.push(writer.change(c, ms));
      change({ type: "addTasks", tasks: [{ id: taskId, title: `Task ${id}`, seconds: 1500 }] }, at);
      for (let minute = 0; minute < 25; minute++) {
        const from = at + minute * 60_000;
        logs[d]!.push(writer.counted({ taskId, fromMs: from, untilMs: from + 60_000 }, from + 60_000));
      }
      if (n % 5 === 0)
        change(
          {
            type: "updateTask",
            taskId,
            title: `Task ${id}, renamed`,
            seconds: 1500,
            was: { title: `Task ${id}`, seconds: 1500 },
          },
          at + 60_000,
        );
      if (n % 3 !== 0) change({ type: "manualComplete", taskId }, at + 20 * 60_000);
    }
  }
  return logs.map((records) => records.map(recordLine).join(""));
}

const THREE_DEVICES = workingDays(3, 12, 30); // about 10,000 records
const A_YEAR = workingDays(2, 250, 16); // 250 working days, 16 tasks a day
const read = (logs: string[]) => mergeRecords(logs.map((text) => readDeviceLog(text).records));
const threeRecords = read(THREE_DEVICES);
const yearRecords = read(A_YEAR);
// The merge after a year: the records so far replayed once (with their
// checkpoints), then one more from another machine, as it arrives.
const yearDone = replay(emptyState(), yearRecords, T0 + 250 * 86_400_000, { checkpointEvery: 500 });
const lastStamp = yearRecords.at(-1)!.stamp;
const arriving: DeviceRecord = {
  device: "device1".padEnd(16, "0"),
  seq: 1 + Math.max(...yearRecords.filter((r) => r.device.startsWith("device1")).map((r) => r.seq)),
  stamp: { wallMs: lastStamp.wallMs + 1000, counter: 0, device: "device1".padEnd(16, "0") },
  kind: "change",
  body: { type: "addTasks", tasks: [{ id: "late-arrival", title: "From the other machine", seconds: 600 }] },
};
const yearAndOne = mergeRecords([yearRecords, [arriving]]);
// The newest checkpoint as another machine would find it in the folder.
const snapshotFile = snapshotText(yearDone.checkpoints.at(-1)!);
// The year's logs once each device removed the files that snapshot rests on
// (whole files of 10,000 records, never the newest).
const restsOn = yearDone.checkpoints.at(-1)!.frontier;
const A_YEAR_COMPACTED = A_YEAR.map((text) => {
  const records = readDeviceLog(text).records;
  const device = records[0]!.device;
  const newest = Math.floor((records.at(-1)!.seq - 1) / RECORDS_PER_LOG_FILE);
  const gone = (seq: number) => {
    const file = Math.floor((seq - 1) / RECORDS_PER_LOG_FILE);
    return file < newest && (file + 1) * RECORDS_PER_LOG_FILE <= (restsOn.get(device) ?? 0);
  };
  return records
    .filter((record) => !gone(record.seq))
    .map(recordLine)
    .join("");
});
console.log(
  `records: ${threeRecords.length} from 3 devices; a year: ${yearRecords.length} (${(A_YEAR.join("").length / 1e6).toFixed(1)} MB), ` +
    `${read(A_YEAR_COMPACTED).length} (${(A_YEAR_COMPACTED.join("").length / 1e6).toFixed(1)} MB) once the old files are removed`,
);

/** A start with the folder's snapshot: it read, `logs` read and ordered, what comes after replayed. */
function startFromSnapshot(logs: string[]): void {
  const snapshot = readSnapshot(snapshotFile, emptyState());
  if (typeof snapshot === "string") throw new Error(snapshot);
  replay(emptyState(), read(logs), T0 + 251 * 86_400_000, { from: [snapshot], checkpointEvery: 500 });
}

describe("sync", () => {
  bench("merge 10,000 records from 3 devices (read, order, replay)", () => {
    replay(emptyState(), read(THREE_DEVICES), T0 + 13 * 86_400_000);
  });
  bench(
    "start-up with a year of records in the folder (read, order, replay)",
    () => {
      replay(emptyState(), read(A_YEAR), T0 + 251 * 86_400_000, { checkpointEvery: 500 });
    },
    { iterations: 3, time: 0 },
  );
  bench(
    "start-up with a year of records and a snapshot in the folder (read the snapshot and the logs, order, replay the rest)",
    () => startFromSnapshot(A_YEAR),
    { iterations: 5, time: 0 },
  );
  bench(
    "start-up with a year of records, its old log files removed (read the snapshot and what is left, order, replay the rest)",
    () => startFromSnapshot(A_YEAR_COMPACTED),
    { iterations: 5, time: 0 },
  );
  bench("after a year, a change from another machine merged (from the last checkpoint)", () => {
    replay(emptyState(), yearAndOne, T0 + 251 * 86_400_000, {
      from: yearDone.checkpoints,
      checkpointEvery: 500,
    });
  });
});
