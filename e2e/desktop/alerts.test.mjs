// Time's up, out loud: a desktop notification and a sound when a timebox
// ends, through a stand-in notification service and a silent sound server
// on a private session bus; its "+5 min" button; one alert for a catch-up;
// the settings panel; the window opening where it was closed.
import assert from "node:assert/strict";
import { execFileSync } from "../programs.mjs";
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { afterEach, test } from "node:test";
import webdriver from "selenium-webdriver";
import {
  eventually,
  geometry,
  prepareHome,
  privateSession,
  startProgram,
  task,
  stateWith,
} from "./harness.mjs";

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
const settingsFile = () => path.join(home, ".config/quorvelle/settings.json");

test("minimised, with no tick for a minute, a task still runs out on time and alerts", async (t) => {
  const session = await privateSession(t, { notifications: true });
  let stateFile;
  ({ home, stateFile } = prepareHome(
    stateWith([
      task("a", "Write the report", {
        status: "in_progress",
        timeAssignedSeconds: 600,
        remainingSeconds: 12,
      }),
    ]),
  ));
  app = await startProgram({ home, env: session.env });
  assert.deepEqual(await app.operate("minimize"), { ok: null });
  await eventually(async () => (await app.inPage(() => document.visibilityState)).ok === "hidden");
  const minimisedAt = Date.now();
  await eventually(() => session.notifications().length > 0, 20000);
  const late = (Date.now() - minimisedAt) / 1000;
  assert.ok(late < 13, `the alert came ${late.toFixed(1)} s after minimising, with 12 s left`);
  await eventually(() => read(stateFile).score === 1, 5000);
});

test("a task running out shows one notification and plays one sound; +5 min reopens it for a point, once", async (t) => {
  const session = await privateSession(t, { notifications: true, sound: true });
  let stateFile;
  ({ home, stateFile } = prepareHome(
    stateWith([
      task("a", "Write the report", { status: "in_progress", timeAssignedSeconds: 600, remainingSeconds: 2 }),
      task("b", "Read mail", { timeAssignedSeconds: 300, remainingSeconds: 300 }),
    ]),
  ));
  app = await startProgram({ home, env: session.env });

  const [shown] = await eventually(
    () => session.notifications().length > 0 && session.notifications(),
    10000,
  );
  assert.equal(shown.summary, "Time's up: Write the report");
  assert.equal(shown.body, "Next: Read mail");
  // The application id: the desktop entry's own name for the usual data
  // directory, with a suffix for a test's (see "The command line").
  assert.match(shown.hints["desktop-entry"], /^org\.quorvelle\.Quorvelle(\.D[0-9a-f]{16})?$/);
  assert.ok(shown.actions.includes("+5 min") && shown.actions.includes("Show"), shown.actions);
  await eventually(() => session.streamsPlayed() === 1, 5000);
  await eventually(() => read(stateFile).score === 1, 5000);

  session.press(shown, "+5 min");
  const reopened = await eventually(() => {
    const state = read(stateFile);
    return state.tasks[0].status === "in_progress" && state;
  }, 5000);
  assert.equal(reopened.score, 0);
  assert.ok(reopened.tasks[0].remainingSeconds > 290 && reopened.tasks[0].remainingSeconds <= 300);
  assert.equal(reopened.tasks[1].status, "pending");
  // Still one notification, one sound: pressing a button raises no new alert.
  assert.equal(session.notifications().length, 1);
  // Pressed, the notice is gone: the service closed it itself.
  assert.equal(session.streamsPlayed(), 1);

  // The action sent again straight to the program, as any process on the
  // bus could (the notification service itself forgets it once pressed):
  // no more time, no point taken.
  const id = shown.hints["desktop-entry"];
  execFileSync(
    "gdbus",
    [
      "call",
      "--session",
      "--dest",
      id,
      "--object-path",
      "/" + id.replaceAll(".", "/"),
      "--method",
      "org.gtk.Actions.Activate",
      "notification-action",
      "[<('add-time', 'a')>]",
      "{}",
    ],
    { env: { ...process.env, ...session.env } },
  );
  await eventually(() => app.output().includes('Ignoring "+5 min": that alert is no longer on show'), 5000);
  const after = read(stateFile);
  assert.equal(after.score, 0);
  assert.equal(after.tasks[0].timeAssignedSeconds, 900);
});

test("the time's-up notice goes once it no longer says what is so: its next task completed in the window", async (t) => {
  const session = await privateSession(t, { notifications: true });
  ({ home } = prepareHome(
    stateWith([
      task("a", "Write the report", { status: "in_progress", timeAssignedSeconds: 600, remainingSeconds: 2 }),
      task("b", "Read mail", { timeAssignedSeconds: 300, remainingSeconds: 300 }),
      task("c", "Call back", { timeAssignedSeconds: 300, remainingSeconds: 300 }),
    ]),
  ));
  app = await startProgram({ home, env: session.env });
  const [shown] = await eventually(
    () => session.notifications().length > 0 && session.notifications(),
    10000,
  );
  assert.equal(shown.body, "Next: Read mail");
  assert.deepEqual(session.closed(), []);
  await app.inPage(() => document.querySelector(".action--complete").click());
  await eventually(() => session.closed().includes(shown.id), 5000);
  assert.equal(session.notifications().length, 1, "no new notice for a completion by hand");
});

test("in Japanese: the notification's texts and buttons, and +5 分 still adds the time", async (t) => {
  const session = await privateSession(t, { notifications: true });
  let stateFile;
  ({ home, stateFile } = prepareHome(
    stateWith([
      task("a", "報告書を書く", { status: "in_progress", timeAssignedSeconds: 600, remainingSeconds: 2 }),
      task("b", "Read mail", { timeAssignedSeconds: 300, remainingSeconds: 300 }),
    ]),
  ));
  app = await startProgram({ home, env: { ...session.env, LANG: "ja_JP.UTF-8", LANGUAGE: "", LC_ALL: "" } });
  const [shown] = await eventually(
    () => session.notifications().length > 0 && session.notifications(),
    10000,
  );
  assert.equal(shown.summary, "時間切れ: 報告書を書く");
  assert.equal(shown.body, "次: Read mail");
  assert.ok(shown.actions.includes("+5 分") && shown.actions.includes("表示"), shown.actions);
  session.press(shown, "+5 分");
  await eventually(() => read(stateFile).tasks[0].status === "in_progress", 5000);
});

test("a catch-up that strikes three tasks gives one alert, and the panel's switch turns alerts off", async (t) => {
  const session = await privateSession(t, { notifications: true });
  ({ home } = prepareHome(
    stateWith([
      task("a", "One", { status: "in_progress", timeAssignedSeconds: 600, remainingSeconds: 3 }),
      task("b", "Two", { timeAssignedSeconds: 60, remainingSeconds: 2 }),
      task("c", "Three", { timeAssignedSeconds: 60, remainingSeconds: 2 }),
      task("d", "Four", { timeAssignedSeconds: 60, remainingSeconds: 60 }),
      task("e", "Five", { timeAssignedSeconds: 60, remainingSeconds: 2 }),
    ]),
  ));
  app = await startProgram({ home, env: session.env });
  // The machine wakes: the host's tick says eight seconds have gone by.
  await app.driver.executeScript("window.__QUORVELLE_DELIVER__('timer-tick', Date.now() + 8000)");
  const [shown] = await eventually(() => session.notifications().length > 0 && session.notifications(), 5000);
  assert.equal(shown.summary, "3 tasks ran out while you were away");
  assert.equal(shown.body, "Next: Four");
  assert.deepEqual(
    shown.actions.filter((_, i) => i % 2 === 1),
    ["", "Show"],
  );
  await new Promise((resolve) => setTimeout(resolve, 1500));
  assert.equal(session.notifications().length, 1);

  await app.driver.findElement(By.css("button[aria-label='Settings']")).click();
  const alertSwitch = await eventually(async () => {
    const box = await app.driver.findElement(
      By.xpath("//label[contains(., 'Alert when time runs out')]/input"),
    );
    return (await box.isEnabled()) && box;
  });
  assert.equal(await alertSwitch.isSelected(), true);
  await alertSwitch.click();
  await eventually(() => existsSync(settingsFile()) && read(settingsFile()).alertWhenTimeRunsOut === false);
  await app.driver.findElement(By.xpath("//button[.='Done']")).click();

  // "Four" runs out with the alert off: nothing new is shown.
  await app.driver.executeScript("window.__QUORVELLE_DELIVER__('timer-tick', Date.now() + 80000)");
  await eventually(
    async () => (await app.driver.findElements(By.xpath("//*[contains(., 'Five')]"))).length > 0,
  );
  await new Promise((resolve) => setTimeout(resolve, 1500));
  assert.equal(session.notifications().length, 1);
});

test("the window opens where it was last closed when asked to, and centred when that no longer fits", async () => {
  ({ home } = prepareHome(stateWith([task("a", "Write")])));
  mkdirSync(path.dirname(settingsFile()), { recursive: true });
  const placed = (window) =>
    writeFileSync(settingsFile(), JSON.stringify({ openWhereLastClosed: true, window, futureKey: 1 }));

  placed({ x: 200, y: 150, width: 420, height: 500 });
  app = await startProgram({ home });
  const at = await eventually(() => {
    const g = geometry();
    return g.x === 200 && g.y === 150 && g.width === 420 && g.height === 500 && g;
  });
  assert.ok(at);
  // Moved and closed: the new place is remembered, the unknown key kept.
  assert.deepEqual(await app.operate("set_position", { x: 300, y: 100 }), { ok: null });
  await eventually(() => geometry().x === 300);
  await app.operate("close").catch(() => {}); // the program ends before it answers
  await eventually(() => read(settingsFile()).window.x === 300, 5000);
  assert.equal(read(settingsFile()).futureKey, 1);
  await app.stop();

  placed({ x: 5000, y: 150, width: 420, height: 500 }); // a monitor since unplugged
  app = await startProgram({ home });
  await eventually(() => {
    const g = geometry();
    return g.width === 400 && g.height === 600 && g.x === (1440 - 400) / 2;
  });
});
