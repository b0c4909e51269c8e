// The shipped program against what goes wrong around it: a lock that can't
// be taken, two data directories on one session bus, a state file that links
// to someone's notes, an import past the state file's limit, titles with
// escape sequences, a damaged settings file, and its web process killed.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "../programs.mjs";
import { mkdirSync, readFileSync, readdirSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import path from "node:path";
import { afterEach, test } from "node:test";
import {
  alive,
  eventually,
  lockHolder,
  prepareHome,
  privateSession,
  runShipped,
  shippedBinary,
  startProgram,
  stateWith,
  task,
} from "../desktop/harness.mjs";

const cleanups = [];
afterEach(async () => {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
});

function envFor(home, session, extra = {}) {
  return { ...process.env, HOME: home, XDG_DATA_HOME: "", XDG_CONFIG_HOME: "", ...session.env, ...extra };
}

/** The shipped program started as from a launcher; resolves once it answers `status`. */
async function launch(env) {
  const program = spawn(shippedBinary, [], { env, stdio: ["ignore", "ignore", "pipe"] });
  let err = "";
  program.stderr.on("data", (chunk) => (err += chunk));
  const ended = new Promise((resolve) => program.on("exit", resolve));
  cleanups.push(async () => {
    program.kill("SIGTERM");
    await ended;
  });
  await eventually(() => runShipped(env, ["status"]).err !== "Quorvelle is not running\n", 60000);
  return { pid: program.pid, stderr: () => err, ended };
}

function newHome(state) {
  const prepared = prepareHome(state);
  cleanups.push(() => rmSync(prepared.home, { recursive: true, force: true }));
  return prepared;
}

test("a lock that can't be taken leaves the tasks untouched, and a second launch finds the first", async (t) => {
  const session = await privateSession(t);
  const { home, directory, stateFile } = newHome(stateWith([task("a", "Write the report")]));
  mkdirSync(path.join(directory, "quorvelle.lock"));
  const before = readFileSync(stateFile);
  const env = envFor(home, session);
  const first = await launch(env);
  await eventually(() =>
    /Can't lock the data directory .*: Is a directory; your tasks are left untouched/.test(first.stderr()),
  );

  const refused = runShipped(env, ["add", "Must not land"]);
  assert.equal(refused.code, 1);
  assert.match(refused.err, /^Quorvelle couldn't load your tasks: .*can't lock its data directory/);
  const second = runShipped(env, []);
  assert.equal(second.code, 0);
  assert.match(second.out, /already running: its window was brought to the front/);
  assert.deepEqual(readFileSync(stateFile), before);
  assert.deepEqual(readdirSync(directory).sort(), ["quorvelle.lock", "state.json"]);
});

test("copies with different data directories never meet on the bus", async (t) => {
  const session = await privateSession(t);
  const a = newHome(stateWith([task("a", "Task of A")]));
  const b = newHome(stateWith([task("b", "Task of B")]));
  await launch(envFor(a.home, session));
  const before = readFileSync(a.stateFile);

  const added = runShipped(envFor(b.home, session), ["add", "Lands in B"]);
  assert.equal(added.code, 0, added.err);
  const holder = lockHolder(b.directory);
  cleanups.push(async () => {
    if (!holder) return;
    process.kill(holder, "SIGTERM");
    // It saves as it ends, into the home removed next.
    await eventually(() => !alive(holder), 10000);
  });
  const bState = JSON.parse(readFileSync(b.stateFile, "utf8"));
  assert.deepEqual(
    bState.tasks.map((t) => t.title),
    ["Task of B", "Lands in B"],
  );
  assert.deepEqual(readFileSync(a.stateFile), before);
  assert.equal(runShipped(envFor(a.home, session), ["status"]).out, "Task of A\n");
});

test("a state file that links to something else is left untouched and said so", async (t) => {
  const session = await privateSession(t);
  const { home, directory, stateFile } = newHome(stateWith([]));
  const notes = path.join(home, "notes.txt");
  writeFileSync(notes, "my notes\n");
  rmSync(stateFile);
  symlinkSync(notes, stateFile);
  const env = envFor(home, session);
  await launch(env);
  const refused = runShipped(env, ["add", "Anything"]);
  assert.equal(refused.code, 1);
  assert.equal(
    refused.err,
    `Quorvelle couldn't load your tasks: Failed to load state: state.json links to ${notes}, which isn't a Quorvelle state file, so it was left untouched\n`,
  );
  assert.equal(readFileSync(notes, "utf8"), "my notes\n");
  assert.deepEqual(readdirSync(directory).sort(), ["quorvelle.lock", "state.json"]);
  assert.deepEqual(
    readdirSync(home).filter((name) => name.startsWith("notes.txt")),
    ["notes.txt"],
  );
});

test("an add past the state file's limit is refused whole, with its real answer", async (t) => {
  const session = await privateSession(t);
  const { home, stateFile } = newHome(stateWith([task("a", "Before")]));
  const env = envFor(home, session);
  await launch(env);
  const part = (n) => Array.from({ length: 15 }, (_, i) => `${n}.${i} ${"x".repeat(1 << 20)}`).join("\n");
  // The command line carries 16 MiB at most: four parts fill the file to 60 MiB.
  for (let n = 0; n < 4; n++) assert.equal(runShipped(env, ["add", "-"], part(n)).code, 0);
  const refused = runShipped(env, ["add", "-"], part(4));
  assert.deepEqual(refused, {
    code: 1,
    out: "",
    err: "These tasks would make your task file larger than it may be, so none were added.\n",
  });
  const tooMuch = runShipped(env, ["add", "-"], "x".repeat(17 << 20));
  assert.deepEqual(tooMuch, {
    code: 1,
    out: "",
    err: "quorvelle: more than 16 MiB of lines at once; add them in parts\n",
  });
  assert.equal(runShipped(env, ["add", "After"]).code, 0);
  const titles = JSON.parse(readFileSync(stateFile, "utf8")).tasks.map((t) => t.title);
  assert.equal(titles.length, 62);
  assert.equal(titles.at(-1), "After");
});

test("status prints titles in the user's encoding without their escape sequences", async (t) => {
  const session = await privateSession(t);
  const { home } = newHome(
    stateWith([
      task("a", "Caf\u00e9 \u2615 \u001b[31mred\u001b[0m\u001b]0;pwned\u0007", {
        status: "in_progress",
        timeAssignedSeconds: 1500,
        remainingSeconds: 1500,
        isPaused: true,
      }),
    ]),
  );
  const env = envFor(home, session, { LC_ALL: "C.UTF-8", LANG: "C.UTF-8" });
  await launch(env);
  assert.deepEqual(runShipped(env, ["status"]), {
    code: 0,
    out: "Caf\u00e9 \u2615 red 25:00 (paused)\n",
    err: "",
  });
});

test("a damaged settings file is kept aside before the first change is written", async (t) => {
  const session = await privateSession(t);
  const { home } = newHome(stateWith([]));
  const config = path.join(home, ".config/quorvelle");
  mkdirSync(config, { recursive: true });
  writeFileSync(path.join(config, "settings.json"), '{"playSound": fal');
  const app = await startProgram({ home, env: { ...session.env, XDG_CONFIG_HOME: "" } });
  cleanups.push(() => app.stop());
  const saved = await app.invoke("save_settings", {
    settings: {
      alertWhenTimeRunsOut: true,
      playSound: false,
      headsUpOneMinuteBefore: false,
      openWhereLastClosed: false,
      pauseWhileAway: false,
      awayAfterMinutes: 5,
      showTrayIcon: true,
      showEstimateHints: true,
    },
  });
  assert.ok(saved.ok, saved.error);
  const kept = readdirSync(config).filter((name) => name.startsWith("settings.json.damaged-"));
  assert.equal(kept.length, 1);
  assert.equal(readFileSync(path.join(config, kept[0]), "utf8"), '{"playSound": fal');
  assert.equal(JSON.parse(readFileSync(path.join(config, "settings.json"), "utf8")).playSound, false);
});

test("a settings file nested too deep crashes nothing and is kept aside at start", async (t) => {
  const session = await privateSession(t);
  const { home, stateFile } = newHome(stateWith([task("a", "Write the report")]));
  const config = path.join(home, ".config/quorvelle");
  mkdirSync(config, { recursive: true });
  const deep = `{"language": "de", "x": ${"[".repeat(90000)}${"]".repeat(90000)}}`;
  writeFileSync(path.join(config, "settings.json"), deep);
  const env = { ...session.env, HOME: home, XDG_CONFIG_HOME: "", XDG_DATA_HOME: "" };
  assert.equal(runShipped(env, ["--version"]).code, 0);
  assert.equal(runShipped(env, ["history", "--csv"]).code, 0);
  assert.equal(runShipped(env, ["status"]).code, 1); // not running: said, not crashed
  const app = await startProgram({ home, env: { ...session.env, XDG_CONFIG_HOME: "" } });
  cleanups.push(() => app.stop());
  await eventually(
    () => readdirSync(config).some((name) => name.startsWith("settings.json.damaged-")),
    10000,
  );
  const kept = readdirSync(config).filter((name) => name.startsWith("settings.json.damaged-"));
  assert.equal(readFileSync(path.join(config, kept[0]), "utf8"), deep);
  assert.equal(JSON.parse(readFileSync(path.join(config, "settings.json"), "utf8")).playSound, true);
  assert.match(runShipped(env, ["status"]).out, /^Write the report/);
  assert.match(readFileSync(stateFile, "utf8"), /Write the report/);
});

test("an event the host refuses is left out once, and the events after it are written", async (t) => {
  const session = await privateSession(t);
  const { home } = newHome(stateWith([]));
  const app = await startProgram({ home, env: session.env });
  cleanups.push(() => app.stop());
  const event = (taskId, fields = {}) => ({
    taskId,
    title: "Write",
    budgetSeconds: 600,
    usedSeconds: 600,
    kind: "ran_out",
    addedSeconds: 0,
    scoreChange: 1,
    ...fields,
  });
  const answered = await app.invoke("append_history", {
    events: [event("bad", { kind: "won" }), event("good", { title: "\u00e9".repeat(6000) })],
  });
  assert.deepEqual(answered.ok?.written, 1, answered.error);
  assert.equal((await app.invoke("append_history", { events: [event("next")] })).ok.written, 1);
  const loaded = (await app.invoke("load_history", {})).ok;
  assert.deepEqual(
    loaded.events.map((e) => e.taskId),
    ["good", "next"],
  );
  assert.ok(loaded.events[0].title.endsWith("\u2026"));
  await eventually(() => /History events left out: events\[0\]\.kind/.test(app.output()));
});

test("a killed web process is restarted with the tasks, until it loops", async (t) => {
  const session = await privateSession(t);
  const { home } = newHome(stateWith([task("a", "Write the report", { status: "in_progress" })]));
  const env = envFor(home, session);
  const program = await launch(env);
  const webProcess = () =>
    Number(
      execFileSync("pgrep", ["-P", String(program.pid), "-f", "WebKitWebProcess"], { encoding: "utf8" })
        .trim()
        .split("\n")[0],
    );
  for (let kill = 1; kill <= 2; kill++) {
    process.kill(webProcess(), "SIGKILL");
    await eventually(
      () => (program.stderr().match(/view stopped \(.*\) and was restarted/g) ?? []).length === kill,
      10000,
    );
    // The page answers again, with the tasks loaded from disk.
    await eventually(() => runShipped(env, ["status"]).out === "Write the report\n", 20000);
  }
  process.kill(webProcess(), "SIGKILL");
  await eventually(() => /3 times within a minute and was not restarted/.test(program.stderr()), 10000);
  assert.deepEqual(runShipped(env, ["status"]), {
    code: 1,
    out: "",
    err: "Quorvelle's view has stopped: close Quorvelle and open it again\n",
  });
});
