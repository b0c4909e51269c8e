// The tray icon, through a stand-in tray on a private session bus: it
// registers once a tray is there, shows the active task's time left, and
// its menu completes, pauses and extends the task as the buttons do; the
// setting takes it away.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "../programs.mjs";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterEach, test } from "node:test";
import { eventually, prepareHome, privateSession, startProgram, stateWith, task } from "./harness.mjs";

let app;
let home;
afterEach(async () => {
  await app?.stop();
  app = undefined;
  if (home) rmSync(home, { recursive: true, force: true });
  home = undefined;
});

/** A stand-in tray on the session's bus; `items()` lists who registered. */
async function trayHost(t, env) {
  const directory = mkdtempSync(path.join(tmpdir(), "quorvelle-tray-"));
  const record = path.join(directory, "items");
  const host = spawn(path.join(import.meta.dirname, "support/fake_tray_host.py"), [record], {
    env: { ...process.env, ...env },
    stdio: "ignore",
  });
  t.after(() => {
    host.kill();
    rmSync(directory, { recursive: true, force: true });
  });
  const bus = (args) =>
    execFileSync("gdbus", ["call", "--session", ...args], {
      env: { ...process.env, ...env },
      encoding: "utf8",
    });
  await eventually(
    () =>
      bus([
        "--dest",
        "org.freedesktop.DBus",
        "--object-path",
        "/org/freedesktop/DBus",
        "--method",
        "org.freedesktop.DBus.NameHasOwner",
        "org.kde.StatusNotifierWatcher",
      ]).includes("true"),
    10000,
  );
  const items = () => {
    try {
      return readFileSync(record, "utf8").split("\n").filter(Boolean);
    } catch {
      return [];
    }
  };
  return { items, bus };
}

test("the tray icon shows the time left, and its menu acts on the active task", async (t) => {
  const session = await privateSession(t);
  const tray = await trayHost(t, session.env);
  let stateFile;
  ({ home, stateFile } = prepareHome(
    stateWith([
      task("a", "Write the report", { timeAssignedSeconds: 1800, remainingSeconds: 1453 }),
      task("b", "Call the bank", { timeAssignedSeconds: 600, remainingSeconds: 600 }),
    ]),
  ));
  app = await startProgram({ home, env: session.env });
  await eventually(() => tray.items().length === 1, 15000);
  const item = tray.items()[0];
  // A method of the item's, called as a tray calls it ("--" ends gdbus's options).
  const call = (objectPath, method, ...args) =>
    tray.bus(["--dest", item, "--object-path", objectPath, "--method", method, "--", ...args]);
  const property = (name) =>
    call("/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", name);
  const click = (id) => call("/MenuBar", "com.canonical.dbusmenu.Event", String(id), "clicked", "<0>", "0");
  const layout = () => call("/MenuBar", "com.canonical.dbusmenu.GetLayout", "0", "-1", "@as []");
  // An item's id in the menu as shown now: a task's items change ids with the task.
  const idOf = (label) => new RegExp(`\\((\\d+), \\{'label': <'${label}'>`).exec(layout())[1];
  const saved = () => JSON.parse(readFileSync(stateFile, "utf8"));

  assert.match(property("IconName"), /'org\.quorvelle\.Quorvelle'/);
  await eventually(() => /'Write the report', '24:[01]\d left'/.test(property("ToolTip")), 10000);
  assert.match(property("XAyatanaLabel"), /'24:[01]\d'/);
  assert.match(property("IconPixmap"), /\(22, 22, \[byte/);
  const menu = layout();
  for (const label of ["Write the report", "Complete", "Pause", "Add 5 minutes", "Show window", "Quit"]) {
    assert.ok(menu.includes(`'${label}'`), `${label} in ${menu}`);
  }

  click(idOf("Pause"));
  await eventually(() => saved().tasks[0].isPaused === true, 5000);
  await eventually(() => /-paused'/.test(property("IconName")), 5000);
  assert.match(property("ToolTip"), /left \(paused\)'/);
  assert.ok(layout().includes("'Resume'"));

  click(idOf("Add 5 minutes"));
  await eventually(() => saved().tasks[0].timeAssignedSeconds === 2100, 5000);
  const completeFirst = idOf("Complete");
  click(completeFirst);
  await eventually(() => saved().tasks[0].status === "completed", 5000);
  await eventually(() => /'Call the bank', '(10:00|09:5\d) left'/.test(property("ToolTip")), 5000);
  // A second click on the menu that showed the first task, past the
  // once-a-second limit, leaves the next task be.
  await new Promise((resolve) => setTimeout(resolve, 1100));
  click(completeFirst);
  await new Promise((resolve) => setTimeout(resolve, 1500));
  assert.notEqual(saved().tasks[1].status, "completed");

  // Turned off in the settings: the tray loses it at once.
  const { ok: settings } = await app.invoke("load_settings");
  const turnedOff = await app.invoke("save_settings", { settings: { ...settings, showTrayIcon: false } });
  assert.equal(turnedOff.ok?.showTrayIcon, false, JSON.stringify(turnedOff));
  await eventually(() => {
    try {
      property("Id");
      return false;
    } catch {
      return true;
    }
  }, 5000);
});
