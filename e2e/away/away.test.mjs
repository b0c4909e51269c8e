// Time away in the real program: logind's sleep and lock through its
// stand-in on a private system bus, the wall clock moved for the program
// and its page by libfaketime (as a sleep moves it), idle from Xvfb's
// screen saver extension; the card, its answers, the file and History.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterEach, test } from "node:test";
import { execFileSync, spawn } from "../programs.mjs";
import webdriver from "selenium-webdriver";
import {
  eventually,
  prepareHome,
  privateSession,
  runShipped,
  startProgram,
  stateWith,
  task,
} from "../desktop/harness.mjs";
import { privateLogind } from "./logind.mjs";

const { By } = webdriver;

let app;
let home;
afterEach(async () => {
  await app?.stop();
  app = undefined;
  if (home) rmSync(home, { recursive: true, force: true });
  home = undefined;
});

const read = (file) => JSON.parse(readFileSync(file, "utf8"));
const history = () =>
  readFileSync(path.join(home, ".local/share/quorvelle/history.jsonl"), "utf8")
    .split("\n")
    .filter(Boolean)
    .map((line) => JSON.parse(line));

const queue = () =>
  stateWith([
    task("a", "Write the report", { status: "in_progress", timeAssignedSeconds: 600, remainingSeconds: 600 }),
    task("b", "Read mail", { timeAssignedSeconds: 900, remainingSeconds: 900 }),
    task("c", "Call Sam", { timeAssignedSeconds: 300, remainingSeconds: 300 }),
  ]);

/** The program on `state`, with logind's stand-in and a wall clock the test can move. */
async function startAway(
  t,
  state,
  settings = null,
  { locked = false, idleMonitor = false, movedClock = false } = {},
) {
  const logind = await privateLogind(t);
  if (locked) logind.setLocked(true);
  const session = await privateSession(t);
  const monitorReady = path.join(tmpdir(), `quorvelle-idle-monitor-${process.pid}-${Date.now()}`);
  if (idleMonitor) {
    const monitor = spawn(path.join(import.meta.dirname, "fake_idle_monitor.py"), [monitorReady], {
      env: { ...process.env, ...session.env },
      stdio: "ignore",
    });
    t.after(() => {
      monitor.kill();
      rmSync(monitorReady, { force: true });
    });
    await eventually(() => existsSync(monitorReady), 10000);
  }
  let stateFile;
  ({ home, stateFile } = prepareHome(state));
  if (settings) {
    mkdirSync(path.join(home, ".config/quorvelle"), { recursive: true });
    writeFileSync(path.join(home, ".config/quorvelle/settings.json"), JSON.stringify(settings));
  }
  const offsetFile = path.join(home, "clock-offset");
  writeFileSync(offsetFile, "+0");
  const clock = {
    LD_PRELOAD: "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
    FAKETIME_TIMESTAMP_FILE: offsetFile,
    FAKETIME_NO_CACHE: "1",
    FAKETIME_DONT_FAKE_MONOTONIC: "1",
  };
  app = await startProgram({
    home,
    env: { XDG_CONFIG_HOME: "", ...session.env, ...logind.env, ...(movedClock ? clock : {}) },
  });
  await eventually(
    () => /Time away is noticed through: .*sleep from logind, lock from logind/.test(app.output()),
    15000,
  );
  await eventually(() => logind.inhibitors().length === 1, 5000);
  const commandEnv = { ...process.env, HOME: home, XDG_DATA_HOME: "", XDG_CONFIG_HOME: "", ...session.env };
  return {
    logind,
    stateFile,
    /** The stand-in idle monitor's idle time: past a minute fires its idle watch, 0 is input. */
    setIdle(ms) {
      execFileSync(
        "gdbus",
        [
          "call",
          "--session",
          "--dest",
          "org.gnome.Mutter.IdleMonitor",
          "--object-path",
          "/org/gnome/Mutter/IdleMonitor/Core",
          "--method",
          "org.quorvelle.Test.SetIdle",
          String(ms),
        ],
        { env: { ...process.env, ...session.env } },
      );
    },
    status: () => runShipped(commandEnv, ["status"]).out,
    /** The machine asleep for `minutes`: the inhibitor let go once the page has saved. */
    async sleep(minutes, { beforeWaking = () => {} } = {}) {
      logind.prepareForSleep(true);
      await eventually(() => logind.inhibitors().length === 0, 5000);
      beforeWaking();
      writeFileSync(offsetFile, `+${minutes}m`);
      logind.prepareForSleep(false);
    },
  };
}

/** The away card's text, line by line, once it shows. */
async function card() {
  return eventually(
    () => app.driver.executeScript("return document.querySelector('.away-card')?.innerText ?? null"),
    10000,
  );
}

async function press(label) {
  await app.driver.findElement(By.xpath(`//button[normalize-space(.)="${label}"]`)).click();
}

test("after a 20-minute sleep the card says what it cost, and Give the time back undoes it", async (t) => {
  const away = await startAway(t, queue(), null, { movedClock: true });
  let asleep;
  await away.sleep(20, { beforeWaking: () => (asleep = read(away.stateFile)) });
  const shown = await card();
  assert.match(shown, /While you were away\nAway 20 min \(asleep\)/);
  assert.match(shown, /Write the report\n\d\d:\d\d counted, ran out \(\+1\)/);
  assert.match(shown, /Read mail\n\d\d:\d\d counted/);
  await eventually(() => read(away.stateFile).score === 1, 5000);

  await press("Give the time back");
  const given = await eventually(() => {
    const now = read(away.stateFile);
    return now.score === 0 && now.tasks[0].status === "in_progress" && now;
  }, 5000);
  assert.deepEqual(given.stats, asleep.stats);
  assert.deepEqual(
    given.tasks.map((t) => [t.id, t.status, t.completedAt, t.history.length]),
    asleep.tasks.map((t) => [t.id, t.status === "pending" ? "pending" : "in_progress", undefined, 0]),
  );
  // Only the seconds since waking are gone from the task that was counting.
  const since = asleep.tasks[0].remainingSeconds - given.tasks[0].remainingSeconds;
  assert.ok(since >= 0 && since <= 5, `${since} s counted since waking`);
  assert.deepEqual(
    given.tasks.slice(1).map((t) => t.remainingSeconds),
    [900, 300],
  );
  await eventually(() => history().some((e) => e.kind === "away"), 5000);
  assert.deepEqual(
    history().map((e) => [e.kind, e.taskId, e.scoreChange]),
    [
      ["ran_out", "a", 1],
      ["time_given_back", "a", -1],
      ["time_given_back", "b", 0],
      ["away", "a", 0],
    ],
  );
  assert.equal(history()[3].cause, "sleep");
  assert.equal(history()[3].givenBack, true);
});

test("Keep it leaves what the rules did, and the card goes", async (t) => {
  const away = await startAway(t, queue(), null, { movedClock: true });
  await away.sleep(20);
  await card();
  await eventually(() => read(away.stateFile).score === 1, 5000);
  await press("Keep it");
  await eventually(async () => (await app.driver.findElements(By.css(".away-card"))).length === 0, 5000);
  const kept = read(away.stateFile);
  assert.deepEqual(
    kept.tasks.map((t) => t.status),
    ["struck", "in_progress", "pending"],
  );
  assert.equal(kept.score, 1);
  await eventually(() => history().some((e) => e.kind === "away" && e.givenBack === false), 5000);
});

test("with Pause the task, the task is paused and saved before the machine may sleep", async (t) => {
  const away = await startAway(t, queue(), { pauseWhileAway: true }, { movedClock: true });
  let asleep;
  await away.sleep(20, { beforeWaking: () => (asleep = read(away.stateFile)) });
  assert.equal(asleep.tasks[0].isPaused, true);
  const shown = await card();
  assert.match(shown, /Paused while you were away\nAway 20 min \(asleep\)\nWrite the report/);
  assert.equal(read(away.stateFile).tasks[0].remainingSeconds, asleep.tasks[0].remainingSeconds);
  await press("Resume");
  await eventually(() => read(away.stateFile).tasks[0].isPaused === false, 5000);
});

test("a locked screen is away in status, from the start too", async (t) => {
  const away = await startAway(t, queue());
  assert.match(away.status(), /^Write the report \d\d:\d\d\n$/);
  away.logind.setLocked(true);
  await eventually(() => away.status().endsWith(" (away)\n"), 5000);
  await app.stop();
  app = undefined;
  rmSync(home, { recursive: true, force: true });
  // Started again while locked: away at once.
  const again = await startAway(t, queue(), null, { locked: true });
  await eventually(() => again.status().endsWith(" (away)\n"), 5000);
  again.logind.setLocked(false);
  await eventually(() => !again.status().includes("(away)"), 5000);
  await eventually(() => history().some((e) => e.kind === "away" && e.cause === "lock"), 5000);
});

test("no input at the desktop for a minute is away, from the last input; input ends it", async (t) => {
  const away = await startAway(t, queue(), { awayAfterMinutes: 1 });
  execFileSync("xdotool", ["mousemove", "10", "10"]);
  await eventually(() => away.status().endsWith(" (away)\n"), 80000);
  execFileSync("xdotool", ["mousemove", "200", "200"]);
  await eventually(() => !away.status().includes("(away)"), 10000);
  assert.match(await card(), /Away 1 min \(idle\)/);
});

test("GNOME's idle monitor: idle counts from the last input, and input ends it", async (t) => {
  const away = await startAway(t, queue(), { awayAfterMinutes: 1 }, { idleMonitor: true });
  assert.match(app.output(), /idle from GNOME's idle monitor/);
  // The last input a minute and a half ago, before the program started:
  // what it counted since is what the card offers back.
  away.setIdle(90_000);
  await eventually(() => away.status().endsWith(" (away)\n"), 5000);
  await new Promise((resolve) => setTimeout(resolve, 3000));
  away.setIdle(0);
  await eventually(() => !away.status().includes("(away)"), 5000);
  const shown = await card();
  assert.match(shown, /Away 1 min \(idle\)/);
  assert.match(shown, /Write the report\n\d\d:\d\d counted/);
});
