// Two copies of the program, each with its own folder, kept in step by two
// real Syncthing daemons over loopback: the way a user's two machines sync.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import {
  eventually,
  lockHolder,
  privateSession,
  runShipped,
  startProgram,
  stateWith,
  task,
} from "../desktop/harness.mjs";
import { machine, read, titles } from "./machines.mjs";
import { startSyncthing } from "./syncthing.mjs";

const SYNCED_MS = 60_000;

test("two machines through two Syncthing daemons: adds, a completion, edits while apart, a kill", async (t) => {
  const session = await privateSession(t);
  const folders = [0, 1].map(() => mkdtempSync(path.join(tmpdir(), "quorvelle-synced-")));
  t.after(() => folders.forEach((folder) => rmSync(folder, { recursive: true, force: true })));
  const [stA, stB] = [await startSyncthing(t), await startSyncthing(t)];
  await stA.share(folders[0], stB);
  await stB.share(folders[1], stA);

  const laptop = machine(
    stateWith([task("t1", "Write the report", { timeAssignedSeconds: 900, remainingSeconds: 900 })], 4),
    folders[0],
    "laptop",
  );
  const desk = machine(stateWith([]), folders[1], "desk");
  t.after(() => [laptop, desk].forEach(({ home }) => rmSync(home, { recursive: true, force: true })));
  const run = (home, args) =>
    runShipped({ ...process.env, HOME: home, XDG_DATA_HOME: "", ...session.env }, args);
  const apps = [];
  t.after(async () => {
    for (const app of apps) await app.stop();
  });
  let laptopApp = await startProgram({ home: laptop.home, env: session.env });
  apps.push(await startProgram({ home: desk.home, env: session.env }));

  // The laptop's queue reaches the desk; a task added on the desk reaches the laptop.
  await eventually(() => titles(read(desk.stateFile)).join() === "Write the report:in_progress", SYNCED_MS);
  assert.equal(run(desk.home, ["add", "Call the bank [10:00]"]).code, 0);
  await eventually(() => titles(read(laptop.stateFile)).includes("Call the bank:pending"), SYNCED_MS);

  // The desk completes the task while the laptop counts it: one completion, one score.
  assert.equal(run(desk.home, ["complete"]).code, 0);
  for (const { stateFile } of [laptop, desk]) {
    const state = await eventually(() => {
      const s = read(stateFile);
      return s.tasks[0].status === "completed" && s;
    }, SYNCED_MS);
    assert.deepEqual([state.score, state.stats.totalCompleted], [6, 1]);
  }

  // Apart (Syncthing paused on both sides), each machine adds a task; together again, both have both.
  await stA.pause(stB);
  await stB.pause(stA);
  assert.equal(run(laptop.home, ["add", "From the laptop [05:00]"]).code, 0);
  assert.equal(run(desk.home, ["add", "From the desk [05:00]"]).code, 0);
  await stA.resume(stB);
  await stB.resume(stA);
  const both = (state) =>
    ["From the laptop:pending", "From the desk:pending"].every((title) => titles(state).includes(title));
  await eventually(() => both(read(laptop.stateFile)) && both(read(desk.stateFile)), SYNCED_MS);
  assert.deepEqual(titles(read(laptop.stateFile)), titles(read(desk.stateFile)));

  // The laptop killed right after a change said OK: the change is there after a restart, and on the desk.
  assert.equal(run(laptop.home, ["add", "Survives the kill"]).code, 0);
  process.kill(lockHolder(laptop.directory), "SIGKILL");
  await laptopApp.stop();
  laptopApp = await startProgram({ home: laptop.home, env: session.env });
  apps.push(laptopApp);
  await eventually(() => titles(read(laptop.stateFile)).includes("Survives the kill:pending"), SYNCED_MS);
  await eventually(() => titles(read(desk.stateFile)).includes("Survives the kill:pending"), SYNCED_MS);
  await eventually(async () => (await stA.inStep(stB)) && (await stB.inStep(stA)), SYNCED_MS);
  assert.deepEqual(titles(read(laptop.stateFile)), titles(read(desk.stateFile)));
  assert.equal(read(laptop.stateFile).score, read(desk.stateFile).score);
});
