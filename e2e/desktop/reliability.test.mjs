// Nothing is lost: damaged files are kept aside, a second launch goes to the
// running window, a change made just before closing is saved, and a failed
// save shows and clears.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "../programs.mjs";
import { existsSync, mkdirSync, readFileSync, readdirSync, rmdirSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { afterEach, test } from "node:test";
import webdriver from "selenium-webdriver";
import { binary, eventually, prepareHome, shippedBinary, startProgram, task, stateWith } from "./harness.mjs";

const { By } = webdriver;

const GOOD = stateWith(
  [task("a", "Write the report", { timeAssignedSeconds: 1500 }), task("b", "Call the bank")],
  4,
);

let app;
let home;
afterEach(async () => {
  await app?.stop();
  app = undefined;
  if (home) rmSync(home, { recursive: true, force: true });
  home = undefined;
});

const read = (file) => JSON.parse(readFileSync(file, "utf8"));
const titles = (state) => state.tasks.map((t) => t.title);

async function rowTitles() {
  const rows = await app.driver.findElements(By.css(".task-row__title"));
  return Promise.all(rows.map((row) => row.getAttribute("textContent")));
}

/** Through the editor; `minutes` sets a time, which a list without time requires. */
async function addTask(title, minutes) {
  await app.driver.findElement(By.css(".action--add")).click();
  await app.driver.findElement(By.css(".editor__title")).sendKeys(title);
  if (minutes !== undefined) {
    await app.driver.findElement(By.css("#edit-modal-time-toggle")).click();
    await app.inPage(() => {
      const field = document.querySelectorAll(".editor input[role=spinbutton]")[1];
      field.focus();
      field.select();
    });
    await app.driver.switchTo().activeElement().sendKeys(String(minutes));
  }
  await app.driver.findElement(By.css(".editor .dialog-primary")).click();
}

test("a state file with one byte that isn't UTF-8 falls back to the backup and is kept aside", async () => {
  const damaged = Buffer.from(
    JSON.stringify(GOOD).replace("Write the report", "Write the r\u00e4port"),
    "latin1",
  );
  let directory, stateFile;
  ({ home, directory, stateFile } = prepareHome(damaged));
  writeFileSync(stateFile + ".bak", JSON.stringify(GOOD));
  app = await startProgram({ home });

  await eventually(async () => (await rowTitles()).includes("Write the report"));
  await addTask("After the damage");
  const notice = await eventually(async () => (await app.driver.findElements(By.css(".state-notice")))[0]);
  assert.match(
    await notice.getAttribute("textContent"),
    /damaged and is kept as state\.json\.damaged-\d{8}T\d{6}Z\. Your tasks were restored from the backup\./,
  );
  const kept = readdirSync(directory).find((name) => name.startsWith("state.json.damaged-"));
  assert.deepEqual(readFileSync(path.join(directory, kept)), damaged);
  assert.deepEqual(titles(read(stateFile)), ["Write the report", "Call the bank", "After the damage"]);
  assert.deepEqual(read(stateFile + ".bak"), GOOD);

  await addTask("A second save");
  await eventually(() => titles(read(stateFile)).includes("A second save"));
  assert.deepEqual(titles(read(stateFile + ".bak")), [
    "Write the report",
    "Call the bank",
    "After the damage",
  ]);
  assert.deepEqual(readFileSync(path.join(directory, kept)), damaged);
});

test("with both files damaged nothing is written until the user chooses; Start fresh keeps them", async () => {
  let directory, stateFile;
  ({ home, directory, stateFile } = prepareHome(Buffer.from("{ not json")));
  writeFileSync(stateFile + ".bak", "[]");
  app = await startProgram({ home });

  const failure = await eventually(async () => (await app.driver.findElements(By.css(".load-failure")))[0]);
  assert.match(await failure.getAttribute("textContent"), /Couldn't load your tasks/);
  // The directory is named as soon as the host has said where it is.
  await eventually(async () => (await failure.getAttribute("textContent")).includes(directory));
  await new Promise((resolve) => setTimeout(resolve, 1500));
  assert.deepEqual(readdirSync(directory).sort(), ["quorvelle.lock", "state.json", "state.json.bak"]);

  await app.driver.findElement(By.css(".load-failure__button--primary")).click();
  await eventually(async () => (await app.driver.findElements(By.css(".action--add"))).length === 1);
  await addTask("A fresh start", 10);
  await eventually(() => existsSync(stateFile) && titles(read(stateFile)).includes("A fresh start"));
  const names = readdirSync(directory);
  const keptState = names.find((name) => name.startsWith("state.json.damaged-"));
  const keptBackup = names.find((name) => name.startsWith("state.json.bak.damaged-"));
  assert.equal(readFileSync(path.join(directory, keptState), "utf8"), "{ not json");
  assert.equal(readFileSync(path.join(directory, keptBackup), "utf8"), "[]");
});

test("with both files damaged, Quit ends the program and changes no file", async () => {
  let directory, stateFile;
  ({ home, directory, stateFile } = prepareHome(Buffer.from("{ not json")));
  writeFileSync(stateFile + ".bak", "[]");
  app = await startProgram({ home });
  // Once the directory is named, the buttons no longer move.
  await eventually(async () => (await app.driver.findElements(By.css(".load-failure__where"))).length === 1);
  const quit = await eventually(
    async () => (await app.driver.findElements(By.css(".load-failure__button")))[0],
  );
  // The program ends while the driver waits for the click's answer.
  await quit.click().catch(() => {});
  await eventually(() => app.hasEnded());
  assert.deepEqual(readdirSync(directory).sort(), ["quorvelle.lock", "state.json", "state.json.bak"]);
  assert.equal(readFileSync(stateFile, "utf8"), "{ not json");
});

test("a task added just before the window is closed is in the file once the program has ended", async () => {
  let stateFile;
  ({ home, stateFile } = prepareHome(GOOD));
  app = await startProgram({ home });
  await eventually(async () => (await rowTitles()).length === 2);
  await addTask("Added at the last moment");
  await app.driver.findElement(By.css('[aria-label="Close window"]')).click();
  await eventually(() => app.hasEnded());
  assert.ok(titles(read(stateFile)).includes("Added at the last moment"));
});

test("a task added just before a logout's SIGHUP is in the file once the program has ended", async () => {
  let stateFile;
  ({ home, stateFile } = prepareHome(GOOD));
  app = await startProgram({ home });
  await eventually(async () => (await rowTitles()).length === 2);
  await addTask("Added as the session ends");
  const pid = execFileSync("pgrep", ["-n", "-f", binary], { encoding: "utf8" }).trim();
  process.kill(Number(pid), "SIGHUP");
  await eventually(() => app.hasEnded());
  assert.ok(titles(read(stateFile)).includes("Added as the session ends"));
});

test("a failed save is shown with its reason and clears once a save succeeds", async () => {
  let directory, stateFile;
  ({ home, directory, stateFile } = prepareHome(GOOD));
  app = await startProgram({ home });
  await eventually(async () => (await rowTitles()).length === 2);
  // A directory where the temporary file must go: the save can't write it.
  mkdirSync(path.join(directory, "state.json.tmp", "blocker"), { recursive: true });
  await addTask("Waiting to be saved");
  const error = await eventually(
    async () => (await app.driver.findElements(By.css(".state-notice--error")))[0],
  );
  assert.match(
    await error.getAttribute("textContent"),
    /Couldn't save your tasks: Failed to save state: Failed to write temp state file: Is a directory/,
  );
  rmdirSync(path.join(directory, "state.json.tmp", "blocker"));
  rmdirSync(path.join(directory, "state.json.tmp"));
  await eventually(() => titles(read(stateFile)).includes("Waiting to be saved"), 8000);
  await eventually(async () => (await app.driver.findElements(By.css(".state-notice--error"))).length === 0);
});

test("a second launch brings the running window to the front and changes no file", async (t) => {
  const bus = spawnSync("dbus-daemon", ["--session", "--print-address", "--fork", "--print-pid"], {
    encoding: "utf8",
  });
  if (bus.status !== 0) {
    t.skip("no dbus-daemon here");
    return;
  }
  const [address, pid] = bus.stdout.trim().split("\n");
  t.after(() => process.kill(Number(pid)));
  let directory;
  ({ home, directory } = prepareHome(GOOD));
  app = await startProgram({ home, env: { DBUS_SESSION_BUS_ADDRESS: address } });
  await eventually(async () => (await rowTitles()).length === 2);
  assert.deepEqual(await app.operate("minimize"), { ok: null });
  await eventually(async () => (await app.operate("is_minimized")).ok === true);
  const before = readdirSync(directory).map((name) => [name, readFileSync(path.join(directory, name))]);

  const second = spawnSync(shippedBinary, [], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: "", DBUS_SESSION_BUS_ADDRESS: address },
    encoding: "utf8",
    timeout: 20000,
  });
  assert.equal(second.status, 0, second.stderr);
  assert.match(second.stdout, /Quorvelle is already running: its window was brought to the front/);
  await eventually(async () => (await app.operate("is_minimized")).ok === false);
  const afterwards = readdirSync(directory).map((name) => [name, readFileSync(path.join(directory, name))]);
  assert.deepEqual(afterwards, before);
});

test("a second launch that can't reach the running copy says so and exits 1", async () => {
  let directory;
  ({ home, directory } = prepareHome(GOOD));
  app = await startProgram({ home, env: { DBUS_SESSION_BUS_ADDRESS: "" } });
  await eventually(async () => (await rowTitles()).length === 2);
  const second = spawnSync(shippedBinary, [], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: "", DBUS_SESSION_BUS_ADDRESS: "" },
    encoding: "utf8",
    timeout: 20000,
  });
  assert.equal(second.status, 1);
  assert.match(second.stderr, new RegExp(`already running on ${directory}`));
});
