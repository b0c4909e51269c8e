// The dialogs in real Chromium: their flows, and a look at each at 400x600.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { launchChromium, openPage, servePage, stateWith, task } from "./harness.mjs";

const shots = path.resolve(import.meta.dirname, "../../build/screenshots");
let browser;
let server;

before(async () => {
  mkdirSync(shots, { recursive: true });
  server = await servePage();
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  server?.close();
});

const lastSave = (page) => page.evaluate(() => window.__saves.at(-1));

test("a new task needs a time while no open task has one", async () => {
  const page = await openPage(browser, server.url, stateWith([]));
  await page.click(".action--add");
  assert.equal(await page.textContent(".editor__required"), "Time required: Yes");
  await page.fill(".editor__title", "  Write the report  ");
  await page.click("text=Add Task >> nth=-1");
  assert.equal(await page.textContent(".editor__error"), "Please provide a time limit before continuing.");
  await page.check("#edit-modal-time-toggle");
  await page.fill(".editor input[role=spinbutton] >> nth=0", "0");
  await page.fill(".editor input[role=spinbutton] >> nth=1", "30");
  await page.screenshot({ path: path.join(shots, "editor-400x600.png") });
  await page.click(".editor .dialog-primary");
  await page.waitForFunction(() => window.__saves.length > 0);
  const saved = await lastSave(page);
  assert.equal(saved.tasks[0].title, "Write the report");
  assert.equal(saved.tasks[0].timeAssignedSeconds, 1800);
  assert.equal(await page.$(".editor"), null);
  await page.close();
});

test("raising a task's time asks first; No keeps the editor and changes nothing", async () => {
  const page = await openPage(
    browser,
    server.url,
    stateWith([task("a", "Report", { timeAssignedSeconds: 1800 })]),
  );
  await page.dblclick(".task-row >> text=Report");
  assert.equal(await page.inputValue(".editor input[role=spinbutton] >> nth=1"), "30");
  await page.fill(".editor input[role=spinbutton] >> nth=1", "45");
  await page.click(".editor .dialog-primary");
  assert.equal(
    await page.textContent(".confirm .small-dialog__text"),
    "Adding time will deduct one score point. Continue?",
  );
  await page.screenshot({ path: path.join(shots, "edit-confirmation-400x600.png") });
  await page.click(".confirm >> text=No");
  assert.ok(await page.$(".editor"));
  await page.click(".editor .dialog-primary");
  await page.click(".confirm >> text=Yes");
  await page.waitForFunction(() => window.__saves.length > 0);
  const saved = await lastSave(page);
  assert.equal(saved.tasks[0].timeAssignedSeconds, 2700);
  assert.equal(saved.score, 4);
  await page.close();
});

test("Add Time adds at most three hours to the target, for a point", async () => {
  const page = await openPage(
    browser,
    server.url,
    stateWith([task("a", "Report", { timeAssignedSeconds: 600 })]),
  );
  await page.click(".action--add-time");
  assert.equal(await page.textContent(".add-time__pill"), "05m");
  await page.fill(".add-time input >> nth=0", "7");
  await page.fill(".add-time input >> nth=1", "59");
  assert.equal(await page.textContent(".add-time__pill"), "3h 59m");
  await page.screenshot({ path: path.join(shots, "add-time-400x600.png") });
  await page.click(".add-time .dialog-primary");
  await page.waitForFunction(() => window.__saves.length > 0);
  const saved = await lastSave(page);
  assert.equal(saved.tasks[0].timeAssignedSeconds, 600 + 180 * 60);
  assert.equal(saved.score, 4);
  await page.close();
});

test("Enter Tasks adds typed lines and closes; blank text can't be sent", async () => {
  const page = await openPage(browser, server.url, stateWith([]));
  await page.click("text=Upload ▼");
  await page.click("text=Enter Tasks");
  assert.ok(await page.isDisabled(".bulk-add .dialog-primary"));
  // The hint's own example and the placeholder, typed: the times they promise.
  const hint = await page.textContent(".bulk-add");
  const example = /"([^"]*\[25:00\])"/.exec(hint)[1];
  const placeholder = await page.getAttribute(".bulk-add__text", "placeholder");
  await page.fill(".bulk-add__text", `${example}\n${placeholder}`);
  await page.screenshot({ path: path.join(shots, "bulk-add-400x600.png") });
  await page.click(".bulk-add .dialog-primary");
  assert.equal(await page.textContent(".toast"), "Successfully added 5 tasks!");
  assert.equal(await page.$(".bulk-add"), null);
  await page.waitForFunction(() => window.__saves.length > 0);
  const saved = await page.evaluate(() => window.__saves.at(-1));
  assert.deepEqual(
    saved.tasks.map((t) => [t.title, t.timeAssignedSeconds]),
    [
      ["Write report", 25 * 60],
      ["Review presentation", 45 * 60],
      ["Testing123", 15 * 60],
      ["Email team", undefined],
      ["Update documentation", 30 * 60],
    ],
  );
  await page.close();
});

test("an active task without time brings the reminder; Set Time opens its editor", async () => {
  const page = await openPage(browser, server.url, stateWith([task("a", "Call John")]));
  await page.waitForSelector(".reminder");
  assert.equal(
    await page.textContent(".reminder .small-dialog__text"),
    'Time not set for current task: "Call John". Please assign time.',
  );
  await page.screenshot({ path: path.join(shots, "time-not-set-400x600.png") });
  await page.click("text=Set Time");
  assert.equal(await page.textContent(".editor__heading"), "Edit Task");
  assert.equal(await page.textContent(".editor__required"), "Time required: Optional");
  assert.equal(await page.$(".reminder"), null);
  await page.close();
});

test("the spotlight at 340x240 and at 1000 px wide", async () => {
  const state = stateWith([
    task("a", "Write the quarterly report", { timeAssignedSeconds: 1500, remainingSeconds: 1380 }),
  ]);
  for (const size of [
    { width: 340, height: 240 },
    { width: 1000, height: 700 },
  ]) {
    const page = await openPage(browser, server.url, state, size);
    await page.evaluate(() => document.querySelector(".spotlight-row__see").click());
    await page.waitForSelector(".spotlight");
    // The task counts down from the moment the page loads: on a busy
    // machine a second or two may have gone.
    const shown = await page.textContent(".spotlight__time");
    assert.ok(["23:00", "22:59", "22:58"].includes(shown), shown);
    assert.ok(await page.$(".spotlight__badge"));
    await page.screenshot({ path: path.join(shots, `spotlight-${size.width}x${size.height}.png`) });
    await page.keyboard.press("Escape");
    assert.equal(await page.$(".spotlight"), null);
    await page.close();
  }
});

test("number fields typed key by key follow the field rules", async () => {
  const page = await openPage(
    browser,
    server.url,
    stateWith([task("a", "Report", { timeAssignedSeconds: 3 * 3600 })]),
  );
  const typeInto = async (selector, keys) => {
    await page.click(selector, { clickCount: 3 });
    await page.keyboard.type(keys, { delay: 20 });
    return page.inputValue(selector);
  };
  // The editor: a negative hour count is kept at 0; at 4 h the minutes stay 0.
  await page.dblclick(".task-row >> text=Report");
  const hours = ".editor input[role=spinbutton] >> nth=0";
  const minutes = ".editor input[role=spinbutton] >> nth=1";
  assert.equal(await page.inputValue(hours), "3");
  assert.equal(await typeInto(hours, "-2"), "0");
  assert.equal(await typeInto(hours, "e"), "0");
  assert.equal(await typeInto(hours, "4"), "4");
  assert.equal(await typeInto(minutes, "30"), "0");
  await page.keyboard.press("Escape");
  await page.click(".editor .dialog-cancel").catch(() => {});

  // Add time: negative and non-numbers change nothing; Up and Down step.
  await page.click(".action--add-time");
  const addHours = ".add-time input[role=spinbutton] >> nth=0";
  const addMinutes = ".add-time input[role=spinbutton] >> nth=1";
  assert.equal(await typeInto(addMinutes, "-1"), "5");
  assert.equal(await typeInto(addHours, "x"), "0");
  await page.focus(addHours);
  await page.keyboard.press("ArrowUp");
  assert.equal(await page.inputValue(addHours), "1");
  assert.equal(await page.textContent(".add-time__pill"), "1h 05m");
  await page.close();
});
