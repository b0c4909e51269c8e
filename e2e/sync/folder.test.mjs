// Two copies of the real program (two homes, one private session bus, one
// display) syncing through one folder, as a sync engine that delivers at
// once would leave it: what one does shows on the other, a completion
// counts once, and a copy killed after a command said OK loses nothing.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { eventually, lockHolder, stateWith, task } from "../desktop/harness.mjs";
import { read, syncRig, titles } from "./machines.mjs";

test("two copies on one folder show one queue, one completion and one score", async (t) => {
  const rig = await syncRig(t);
  const { run } = rig;
  const laptop = rig.machine(
    stateWith([task("t1", "Write the report", { timeAssignedSeconds: 600, remainingSeconds: 600 })], 4),
    "laptop",
  );
  const desk = rig.machine(stateWith([]), "desk");
  await rig.start(laptop.home);
  await rig.start(desk.home);

  // The laptop's queue and score reach the desk.
  await eventually(() => titles(read(desk.stateFile)).join() === "Write the report:in_progress", 15000);
  assert.equal(read(desk.stateFile).score, 4);

  // Added on the desk, it shows on the laptop within a few seconds.
  assert.equal(run(desk.home, ["add", "Call the bank [10:00]"]).code, 0);
  await eventually(() => titles(read(laptop.stateFile)).includes("Call the bank:pending"), 10000);

  // The desk completes the task the laptop counts: one completion, one score, on both.
  assert.deepEqual(run(desk.home, ["complete"]), {
    code: 0,
    out: "Completed: Write the report\n",
    err: "",
  });
  for (const { stateFile } of [laptop, desk]) {
    const state = await eventually(() => {
      const s = read(stateFile);
      return s.tasks[0].status === "completed" && s;
    }, 10000);
    assert.equal(state.score, 6);
    assert.equal(state.stats.totalCompleted, 1);
    assert.deepEqual(titles(state), ["Write the report:completed", "Call the bank:in_progress"]);
  }

  const status = run(laptop.home, ["sync", "--status"]);
  assert.equal(status.code, 0);
  assert.match(
    status.out,
    /^Sync folder .*quorvelle-sync-.*: 1 other device, last change from desk (just now|1 min ago)\n$/,
  );

  // The desk's new name is what the laptop calls it from then on.
  assert.deepEqual(run(desk.home, ["sync", "--name", "Desk PC"]), {
    code: 0,
    out: "This machine is now “Desk PC” to your other machines.\n",
    err: "",
  });
  await eventually(() => /last change from Desk PC/.test(run(laptop.home, ["sync", "--status"]).out), 10000);
});

test("a copy killed right after a command said OK loses nothing, and the other gets it", async (t) => {
  const rig = await syncRig(t);
  const { run } = rig;
  const laptop = rig.machine(stateWith([]), "laptop");
  const desk = rig.machine(stateWith([]), "desk");
  await rig.start(desk.home);
  let laptopApp = await rig.start(laptop.home);
  for (let i = 1; i <= 3; i++) {
    assert.equal(run(laptop.home, ["add", `Probe ${i} [05:00]`]).code, 0);
    process.kill(lockHolder(laptop.directory), "SIGKILL");
    await laptopApp.stop();
    laptopApp = await rig.start(laptop.home);
  }
  const expected = ["Probe 1:in_progress", "Probe 2:pending", "Probe 3:pending"];
  await eventually(() => titles(read(laptop.stateFile)).join() === expected.join(), 10000);
  await eventually(() => titles(read(desk.stateFile)).join() === expected.join(), 10000);
});

test("a damaged file in the folder is said once and skipped; a conflict copy's records are merged", async (t) => {
  const rig = await syncRig(t);
  const laptop = rig.machine(stateWith([]), "laptop");
  // Another machine's log, cut short by the engine, and a conflict copy of an older version of it.
  const other = "desk".padEnd(16, "0");
  const stamp = (ms) => `${String(ms).padStart(15, "0")}-000000-${other}`;
  const record = (seq, ms, body) =>
    JSON.stringify({ device: other, seq, stamp: stamp(ms), kind: "change", body });
  const now = Date.now();
  const tasks = (id, title) => ({ type: "addTasks", tasks: [{ id, title, seconds: 300 }] });
  const devices = path.join(rig.folder, "devices", other);
  mkdirSync(devices, { recursive: true });
  writeFileSync(
    path.join(devices, "log-1.jsonl"),
    [
      record(1, now - 5000, tasks("d1", "From the desk")),
      "{not json",
      record(3, now - 3000, tasks("d3", "Cut")),
    ]
      .join("\n")
      .slice(0, -10),
  );
  writeFileSync(
    path.join(devices, "log-1.sync-conflict-20261218-101500-ABCDEFG.jsonl"),
    record(2, now - 4000, tasks("d2", "From the copy")) + "\n",
  );
  const app = await rig.start(laptop.home);
  await eventually(
    () => titles(read(laptop.stateFile)).join() === "From the desk:in_progress,From the copy:pending",
    10000,
  );
  const said = (app.output().match(/Sync folder: devices\/desk0+\/log-1\.jsonl: line 2: not JSON/g) ?? [])
    .length;
  assert.equal(said, 1, app.output());
  // Changes go on as before.
  assert.equal(rig.run(laptop.home, ["add", "Still works"]).code, 0);
  assert.ok(readFileSync(path.join(devices, "log-1.jsonl"), "utf8").includes("{not json"), "never changed");
});

test("without its folder (an unmounted disk) the program works on, and the folder catches up when it is back", async (t) => {
  const rig = await syncRig(t);
  // The disk: not mounted yet.
  const folder = path.join(rig.folder, "Sync");
  const laptop = rig.machine(stateWith([]), "laptop", folder);
  await rig.start(laptop.home);
  const run = (args) => rig.run(laptop.home, args);

  assert.equal(run(["add", "Written while away [05:00]"]).code, 0);
  assert.ok(titles(read(laptop.stateFile)).includes("Written while away:in_progress"));
  const status = run(["sync", "--status"]);
  assert.equal(status.code, 1);
  assert.match(
    status.err,
    /^Sync folder .*: no other devices yet\nThe folder can't be used now \(.*No such file or directory\)/,
  );
  assert.equal(existsSync(folder), false, "a missing folder is never made");

  // The disk is back: what was done meanwhile goes into the folder.
  mkdirSync(folder);
  const log = path.join(folder, "devices", laptop.id, "log-1.jsonl");
  await eventually(() => existsSync(log) && readFileSync(log, "utf8").includes("Written while away"), 20000);
  assert.equal(run(["sync", "--status"]).code, 0);
});
