// The command line against the running test build: what it prints, what it
// changes, and its exit codes; `add` starting the program when none runs.
import assert from "node:assert/strict";
import { readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { afterEach, test } from "node:test";
import {
  eventually,
  lockHolder,
  prepareHome,
  privateSession,
  runShipped,
  startProgram,
  task,
  stateWith,
} from "./harness.mjs";

let app;
let home;
afterEach(async () => {
  await app?.stop();
  app = undefined;
  if (home) rmSync(home, { recursive: true, force: true });
  home = undefined;
});

const read = (file) => JSON.parse(readFileSync(file, "utf8"));

/** Runs the shipped program with `args` as a user's shell would. */
function quorvelle(env, args, input = "") {
  return runShipped({ ...process.env, HOME: home, XDG_DATA_HOME: "", ...env }, args, input);
}

test("help, version and bad usage need no running copy", () => {
  ({ home } = prepareHome(stateWith([])));
  const help = quorvelle({}, ["--help"]);
  assert.equal(help.code, 0);
  assert.match(help.out, /^Usage: quorvelle \[COMMAND\]/);
  assert.match(help.out, /status \[--json\]/);
  assert.match(quorvelle({}, ["--version"]).out, /^quorvelle \d+\.\d+\.\d+\n$/);
  for (const args of [["frobnicate"], ["status", "--yaml"], ["add"]]) {
    const bad = quorvelle({}, args);
    assert.equal(bad.code, 2, args.join(" "));
    assert.equal(bad.out, "");
    assert.match(bad.err, /^quorvelle: .+\n\nUsage: quorvelle/);
  }
  const notRunning = quorvelle({}, ["status"]);
  assert.deepEqual([notRunning.code, notRunning.out, notRunning.err], [1, "", "Quorvelle is not running\n"]);
});

test("status forecasts from the record: ten tasks that took 1.5 times their estimate", async (t) => {
  const session = await privateSession(t);
  let directory;
  ({ home, directory } = prepareHome(
    stateWith([task("n", "Draft the slides", { timeAssignedSeconds: 600, remainingSeconds: 600 })]),
  ));
  const record = Array.from({ length: 10 }, (_, i) => ({
    at: new Date(Date.now() - (i + 1) * 3_600_000).toISOString(),
    taskId: `h${i}`,
    title: `Done ${i}`,
    budgetSeconds: 600,
    usedSeconds: 900,
    kind: "completed",
    addedSeconds: 0,
    scoreChange: 2,
  }));
  writeFileSync(path.join(directory, "history.jsonl"), record.map((e) => JSON.stringify(e) + "\n").join(""));
  app = await startProgram({ home, env: session.env });
  const { forecast } = await eventually(() => {
    const answer = JSON.parse(quorvelle(session.env, ["status", "--json"]).out);
    return answer.forecast?.basedOn === 10 && answer;
  }, 15000);
  const ahead = (Date.parse(forecast.likelyEnd) - Date.now()) / 60_000;
  assert.ok(ahead > 14 && ahead <= 16, `the end ${ahead.toFixed(1)} min ahead`);
  assert.equal(forecast.lateEnd, forecast.likelyEnd);
  const bar = JSON.parse(quorvelle(session.env, ["status", "--format", "waybar"]).out);
  assert.match(bar.tooltip, /\nDone around \d/);
});

test("add, status, pause and complete go through the running copy", async (t) => {
  const session = await privateSession(t);
  let stateFile;
  ({ home, stateFile } = prepareHome(
    stateWith(
      [task("a", "Write the report", { timeAssignedSeconds: 1800, remainingSeconds: 1453, isPaused: true })],
      3,
    ),
  ));
  app = await startProgram({ home, env: session.env });
  const run = (args, input) => quorvelle(session.env, args, input);

  assert.deepEqual(run(["status"]), { code: 0, out: "Write the report 24:13 (paused)\n", err: "" });
  const json = run(["status", "--json"]);
  assert.equal(json.code, 0);
  const { forecast, ...fields } = JSON.parse(json.out);
  assert.deepEqual(fields, {
    title: "Write the report",
    remainingSeconds: 1453,
    paused: true,
    away: false,
    score: 3,
    tasksLeft: 1,
    running: true,
  });
  // No record yet: the plain time left.
  assert.equal(forecast.basedOn, 0);
  assert.ok(Math.abs(Date.parse(forecast.likelyEnd) - (Date.now() + 1453_000)) < 60_000, forecast.likelyEnd);

  assert.deepEqual(run(["add", "Call the bank [10:00]", "-"], "Read, mail\n--not an option [00:30]\n"), {
    code: 0,
    out: "Successfully added 3 tasks!\n",
    err: "",
  });
  assert.deepEqual(run(["add", "   "]), { code: 1, out: "", err: "No valid tasks found.\n" });
  assert.equal(run(["resume"]).out, "Resumed: Write the report\n");
  assert.equal(run(["complete"]).out, "Completed: Write the report\n");
  const saved = await eventually(() => {
    const state = read(stateFile);
    return state.tasks.length === 4 && state.tasks[0].status === "completed" && state;
  }, 5000);
  assert.deepEqual(
    saved.tasks.map((t) => [t.title, t.timeAssignedSeconds]),
    [
      ["Write the report", 1800],
      ["Call the bank", 600],
      ["Read, mail", undefined],
      ["--not an option", 30],
    ],
  );
  assert.equal(saved.score, 5);
  assert.match(run(["status"]).out, /^Call the bank (10:00|09:5\d)\n$/);
});

test("in German: the help, the refusals and the running copy's answers", async (t) => {
  const german = { LANG: "de_DE.UTF-8", LANGUAGE: "", LC_ALL: "", LC_MESSAGES: "" };
  ({ home } = prepareHome(stateWith([])));
  assert.match(quorvelle(german, ["--help"]).out, /^Aufruf: quorvelle \[BEFEHL\]\n\nOhne Befehl startet/);
  const bad = quorvelle(german, ["frobnicate"]);
  assert.equal(bad.code, 2);
  assert.match(bad.err, /^quorvelle: unbekannter Befehl: frobnicate\n\nAufruf: quorvelle/);
  assert.equal(quorvelle(german, ["status"]).err, "Quorvelle läuft nicht\n");
  rmSync(home, { recursive: true, force: true });

  const session = await privateSession(t);
  const env = { ...session.env, ...german };
  ({ home } = prepareHome(
    stateWith([
      task("a", "Write the report", { timeAssignedSeconds: 1800, remainingSeconds: 1453, isPaused: true }),
    ]),
  ));
  app = await startProgram({ home, env });
  const run = (args, input) => quorvelle(env, args, input);
  assert.deepEqual(run(["status"]), { code: 0, out: "Write the report 24:13 (angehalten)\n", err: "" });
  assert.equal(run(["add", "Call the bank [10:00]", "Read mail"]).out, "2 Aufgaben hinzugefügt!\n");
  assert.equal(run(["resume"]).out, "Fortgesetzt: Write the report\n");
  assert.equal(run(["complete"]).out, "Erledigt: Write the report\n");
  const waybar = JSON.parse(run(["status", "--format", "waybar"]).out);
  assert.match(
    waybar.tooltip,
    /^Call the bank\n(10:00|09:5\d) übrig\nPunkte 2 · 2 Aufgaben übrig\nFertig gegen \d.* · ohne Zeit nicht mitgezählt: 1$/,
  );
});

test("add starts the program when none is running", async (t) => {
  const session = await privateSession(t);
  let directory;
  ({ home, directory } = prepareHome(stateWith([])));
  const added = quorvelle(session.env, ["add", "Fresh start [05:00]"]);
  let copy;
  t.after(() => copy && process.kill(copy));
  copy = lockHolder(directory);
  assert.deepEqual(added, { code: 0, out: "Successfully added 1 task!\n", err: "" });
  assert.ok(copy, "a copy holds the data directory");
  assert.match(quorvelle(session.env, ["status"]).out, /^Fresh start 0[45]:\d\d\n$/);
});

test("a change sent again with its request id is applied once, also after a restart", async (t) => {
  const session = await privateSession(t);
  let stateFile;
  ({ home, stateFile } = prepareHome(
    stateWith([task("a", "Write the report", { timeAssignedSeconds: 1800 })]),
  ));
  app = await startProgram({ home, env: session.env });
  const run = (args) => quorvelle(session.env, args);
  const add = ["add", "--request-id", "nightly-2026-12-18", "Probe [05:00]", "Second probe"];
  const complete = ["complete", "--request-id=done-1"];

  for (let i = 0; i < 2; i++) {
    assert.deepEqual(run(add), { code: 0, out: "Successfully added 2 tasks!\n", err: "" });
    assert.deepEqual(run(complete), { code: 0, out: "Completed: Write the report\n", err: "" });
  }
  const titles = (state) => state.tasks.map((t) => [t.title, t.status]);
  const expected = [
    ["Write the report", "completed"],
    ["Probe", "in_progress"],
    ["Second probe", "pending"],
  ];
  assert.deepEqual(titles(read(stateFile)), expected);

  // The running copy that remembered the id is gone; its tasks are not.
  await app.stop();
  app = await startProgram({ home, env: session.env });
  assert.deepEqual(run(add), { code: 0, out: "Successfully added 2 tasks!\n", err: "" });
  assert.deepEqual(run(["add", "--request-id", "nightly-2026-12-19", "Probe [05:00]"]).code, 0);
  const saved = await eventually(() => {
    const state = read(stateFile);
    return state.tasks.length >= 4 && state;
  }, 5000).catch(() => read(stateFile));
  assert.deepEqual(titles(saved), [...expected, ["Probe", "pending"]]);
  assert.deepEqual(run(["add", "--request-id", "a b", "x"]).code, 2);
});
