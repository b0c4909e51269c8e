// A machine with months of records: once both machines' snapshots rest on
// its oldest log file, it removes that file here and in the folder, and a
// restart of it and a machine new to the folder still show everything.
import assert from "node:assert/strict";
import { existsSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { eventually, stateWith } from "../desktop/harness.mjs";
import { read, syncRig, titles } from "./machines.mjs";

const RECORDS = 10_200; // log-1 full, log-10001 begun

/** The laptop's log as it wrote it: a task added, then paused and resumed ever since. */
function seedLog(machine) {
  const start = Date.now() - RECORDS * 1000 - 60_000;
  const lines = { "log-1.jsonl": [], "log-10001.jsonl": [] };
  for (let seq = 1; seq <= RECORDS; seq++) {
    const body =
      seq === 1
        ? { type: "addTasks", tasks: [{ id: "t1", title: "Write the report", seconds: 600 }] }
        : { type: seq % 2 === 0 ? "pauseTask" : "resumeTask", taskId: "t1" };
    const stamp = `${String(start + seq * 1000).padStart(15, "0")}-000000-${machine.id}`;
    const file = seq <= 10_000 ? "log-1.jsonl" : "log-10001.jsonl";
    lines[file].push(JSON.stringify({ device: machine.id, seq, stamp, kind: "change", body }));
  }
  for (const [file, records] of Object.entries(lines))
    writeFileSync(path.join(machine.directory, "sync", file), records.join("\n") + "\n");
}

test("a machine's oldest log file goes once every machine's snapshot rests on it, and nothing is lost", async (t) => {
  const rig = await syncRig(t);
  const laptop = rig.machine(stateWith([]), "laptop");
  seedLog(laptop);
  const desk = rig.machine(stateWith([]), "desk");
  let laptopApp = await rig.start(laptop.home);
  await rig.start(desk.home);

  const theirs = path.join(rig.folder, "devices", laptop.id);
  const own = path.join(laptop.directory, "sync");
  await eventually(() => !existsSync(path.join(own, "log-1.jsonl")), 20000);
  assert.equal(existsSync(path.join(theirs, "log-1.jsonl")), false, "the folder's copy went too");
  assert.ok(existsSync(path.join(theirs, "log-10001.jsonl")), "the newest file stays");
  assert.equal(readdirSync(own).filter((name) => name.startsWith("snapshot-")).length, 1);
  for (const { stateFile } of [laptop, desk]) {
    await eventually(() => titles(read(stateFile)).join() === "Write the report:in_progress", 10000);
    assert.equal(read(stateFile).tasks[0].isPaused, true);
  }

  // The laptop starts again: it goes on from what it kept, and its changes still reach the desk.
  await laptopApp.stop();
  laptopApp = await rig.start(laptop.home);
  assert.equal(rig.run(laptop.home, ["add", "After the start [05:00]"]).code, 0);
  const both = "Write the report:in_progress,After the start:pending";
  await eventually(() => titles(read(desk.stateFile)).join() === both, 10000);
  assert.equal(titles(read(laptop.stateFile)).join(), both);

  // A machine new to the folder gets it all from the snapshots and what is left.
  const tablet = rig.machine(stateWith([]), "tablet");
  await rig.start(tablet.home);
  await eventually(() => titles(read(tablet.stateFile)).join() === both, 15000);
  assert.equal(read(tablet.stateFile).tasks[0].isPaused, true);
});
