// The real program with a prepared state file: it hydrates, shows the
// tasks, and completing the active task through the window is saved.
import assert from "node:assert/strict";
import { readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import webdriver from "selenium-webdriver";
import { eventually, prepareHome, startProgram, task } from "./harness.mjs";

const { By } = webdriver;
let app;
let home;
let stateFile;

before(async () => {
  ({ home, stateFile } = prepareHome({
    score: 1,
    tasks: [
      task("a", "Write the report", { timeAssignedSeconds: 1500, remainingSeconds: 1200 }),
      task("b", "Call the bank"),
    ],
    stats: { totalCompleted: 1, todayCompleted: 1, lastCompletionDate: "2024-05-01" },
    meta: { lastSavedAt: "2024-05-01T09:00:00+00:00", appVersion: "1.0.0" },
    preferences: { alwaysOnTop: true },
  }));
  app = await startProgram({ home });
});

after(async () => {
  await app?.stop();
  rmSync(home, { recursive: true, force: true });
});

test("hydrates and shows the stored tasks, newest first", async () => {
  const rows = await eventually(async () => {
    const found = await app.driver.findElements(By.css(".task-row__title"));
    return found.length === 2 ? found : null;
  });
  assert.deepEqual(await Promise.all(rows.map((row) => row.getAttribute("textContent"))), [
    "Call the bank",
    "Write the report",
  ]);
  const header = await app.driver.findElement(By.css(".active-task__title")).getAttribute("textContent");
  assert.equal(header, "Write the report");
});

test("completing the active task in the window saves it completed, score +2", async () => {
  await app.driver.findElement(By.css(".action--complete")).click();
  const saved = await eventually(() => {
    const state = JSON.parse(readFileSync(stateFile, "utf8"));
    return state.tasks[0].status === "completed" ? state : null;
  });
  assert.equal(saved.score, 3);
  assert.equal(saved.tasks[1].status, "pending");
  assert.equal(saved.stats.totalCompleted, 2);
  assert.equal(saved.meta.appVersion, "1.0.0");
});

test("the next active task has no time: the reminder says so and can wait", async () => {
  const reminder = await eventually(async () => (await app.driver.findElements(By.css(".reminder")))[0]);
  assert.match(await reminder.getAttribute("textContent"), /Time not set for current task: "Call the bank"/);
  await app.driver.findElement(By.css(".reminder__later")).click();
  await eventually(async () => (await app.driver.findElements(By.css(".reminder"))).length === 0);
});

test("a task with a time added through the editor is saved", async () => {
  await app.driver.findElement(By.css(".action--add")).click();
  await app.driver.findElement(By.css(".editor__title")).sendKeys("Plan the week");
  await app.driver.findElement(By.css("#edit-modal-time-toggle")).click();
  await app.inPage(() => {
    const field = document.querySelectorAll(".editor input[role=spinbutton]")[1];
    field.focus();
    field.select();
  });
  await app.driver.switchTo().activeElement().sendKeys("25");
  await app.driver.findElement(By.css(".editor .dialog-primary")).click();
  const saved = await eventually(() => {
    const state = JSON.parse(readFileSync(stateFile, "utf8"));
    return state.tasks.find((t) => t.title === "Plan the week") ?? null;
  });
  assert.equal(saved.timeAssignedSeconds, 1500);
});

test("a .csv file chosen in the Upload menu is imported", async () => {
  const csv = path.join(home, "tasks.csv");
  writeFileSync(csv, "Task,Minutes\nFrom the file,15\n");
  await app.driver.findElement(By.css(".action--upload")).click();
  await app.inPage(() => document.querySelector("input[type=file]").removeAttribute("hidden"));
  await app.driver.findElement(By.css("input[type=file]")).sendKeys(csv);
  const saved = await eventually(() => {
    const state = JSON.parse(readFileSync(stateFile, "utf8"));
    return state.tasks.find((t) => t.title === "From the file") ?? null;
  });
  assert.equal(saved.timeAssignedSeconds, 900);
});
