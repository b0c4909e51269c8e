// What a newcomer meets first, in real Chromium: the window never runs away
// while the user types, Escape closes only what is on top, a delete can be
// undone, a paused task says so in the spotlight, and Arabic reads as
// Arabic. Screenshots in build/screenshots/first-minutes-*.png.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { chromiumSession, openPage, stateWith, task } from "./harness.mjs";

const shots = path.resolve(import.meta.dirname, "../../build/screenshots");
mkdirSync(shots, { recursive: true });
const chromium = chromiumSession();
const START = Date.UTC(2024, 4, 1, 10, 0, 0);
const shot = (page, name) => page.screenshot({ path: path.join(shots, `first-minutes-${name}.png`) });
const minimal = (page) => page.$(".main-card--minimal");

test("a first start: the editor open a minute keeps the window and the text; a finished queue waits for it", async () => {
  const page = await chromium.open(stateWith([]), undefined, START);
  await page.click(".action--add");
  await page.fill(".editor__title", "Plan the week");
  await page.clock.runFor(60_000);
  assert.equal(await minimal(page), null, "nothing was finished: not all done");
  assert.equal(await page.inputValue(".editor__title"), "Plan the week");
  await page.close();

  // A task finished earlier: the corner card waits while the editor is open.
  const done = task("a", "Done already", { status: "completed", completedAt: "2024-05-01T09:30:00.000Z" });
  const finished = await chromium.open(stateWith([done]), undefined, START);
  await finished.click(".action--add");
  await finished.fill(".editor__title", "Next thing");
  await finished.clock.runFor(95_000);
  assert.equal(await minimal(finished), null, "never over the open editor");
  assert.equal(await finished.inputValue(".editor__title"), "Next thing");
  await finished.keyboard.press("Escape");
  assert.equal(await finished.$(".editor"), null);
  await finished.clock.runFor(31_000);
  assert.ok(await minimal(finished), "the corner card once nothing is open");
  await finished.close();
});

test("the spotlight opened over an open dialog: Escape closes the spotlight, then the dialog, the text kept", async () => {
  const page = await chromium.open(
    stateWith([task("a", "Write the report", { status: "in_progress", timeAssignedSeconds: 1500 })]),
    undefined,
    START,
  );
  await page.click(".action--add");
  await page.fill(".editor__title", "Half-typed ");
  await page.evaluate(() => window.__emit("command-line", { id: 1, command: "spotlight" }));
  await page.waitForSelector(".spotlight");
  await shot(page, "spotlight-over-editor");
  await page.keyboard.press("Escape");
  assert.equal(await page.$(".spotlight"), null, "the spotlight went");
  assert.equal(await page.inputValue(".editor__title"), "Half-typed ", "the editor stayed, with its text");
  await page.keyboard.type("title");
  assert.equal(await page.inputValue(".editor__title"), "Half-typed title", "the focus came back to it");
  await page.keyboard.press("Escape");
  assert.equal(await page.$(".editor"), null);
  await page.close();
});

test("a delete is undone from the toast: the task back where it stood, with its time", async () => {
  const tasks = [
    task("a", "First", { status: "in_progress", timeAssignedSeconds: 600, remainingSeconds: 420 }),
    task("b", "Second", { timeAssignedSeconds: 300, remainingSeconds: 300 }),
    task("c", "Third", { timeAssignedSeconds: 60, remainingSeconds: 60 }),
  ];
  const page = await chromium.open(stateWith(tasks), undefined, START);
  await page.click(".task-row >> text=Second", { button: "right" });
  await page.click(".row-menu__item >> text=Delete");
  await page.waitForSelector(".toast--action");
  assert.equal(await page.$(".task-row >> text=Second"), null);
  // No tooltip over what opened: none while the menu was up, and the toast's button takes the pointer.
  await shot(page, "undo-toast");
  await page.click(".toast__button");
  await page.waitForSelector(".task-row >> text=Second");
  assert.deepEqual(
    await page.$$eval(".task-row__title", (titles) => titles.map((title) => title.textContent)),
    ["Third", "Second", "First"],
  );
  await page.clock.runFor(300);
  const saved = await page.evaluate(() => window.__saves.at(-1));
  assert.deepEqual(
    saved.tasks.map((t) => [t.id, t.remainingSeconds]),
    [
      ["a", 420],
      ["b", 300],
      ["c", 60],
    ],
  );
  assert.equal(await page.$(".toast--action"), null, "the offer goes with the undo");
  // Eight seconds, then the offer is gone.
  await page.click(".task-row >> text=Third", { button: "right" });
  await page.click(".row-menu__item >> text=Delete");
  await page.waitForSelector(".toast--action");
  await page.clock.runFor(8_100);
  assert.equal(await page.$(".toast--action"), null);
  await page.close();
});

test("no tooltip is given while a menu is open over the list", async () => {
  const page = await chromium.open(stateWith([task("a", "Only", { timeAssignedSeconds: 60 })]));
  assert.ok(await page.$(".task-row[title]"));
  await page.click(".task-row", { button: "right" });
  await page.waitForSelector(".row-menu");
  assert.deepEqual(
    await page.$$eval("[title]", (elements) => elements.map((element) => element.className)),
    [],
  );
  await page.keyboard.press("Escape");
  await page.waitForSelector(".task-row[title]");
  await page.close();
});

for (const [language, tag, paused] of [
  ["en_US.UTF-8", "en", "PAUSED"],
  ["de_DE.UTF-8", "de", "ANGEHALTEN"],
  ["ar_EG.UTF-8", "ar", "متوقفة مؤقتًا"],
]) {
  test(`${tag}: the spotlight and the focus card say a paused task is paused`, async () => {
    const state = stateWith([
      task("a", "Write the report", { status: "in_progress", timeAssignedSeconds: 1500, isPaused: true }),
    ]);
    for (const [size, button] of [
      [{ width: 400, height: 600 }, ".spotlight-row__see"],
      [{ width: 340, height: 240 }, ".spotlight-row__focus"],
    ]) {
      const page = await chromium.openIn(language, state, size);
      await page.waitForSelector(button);
      await page.$eval(button, (element) => element.click());
      await page.waitForSelector(".spotlight__paused");
      assert.equal(await page.$eval(".spotlight__paused", (element) => element.innerText), paused);
      const fits = await page.$eval(".spotlight__card", (card) => card.scrollWidth <= card.clientWidth + 1);
      assert.ok(fits, `${tag} at ${size.width}x${size.height}: the card holds it`);
      await shot(page, `paused-${tag}-${size.width}x${size.height}`);
      await page.close();
    }
  });
}

test("in Arabic: letters never spaced apart, labels in the text face, rows aligned as the interface is", async () => {
  const tasks = [
    task("a", "كتابة التقرير", { status: "in_progress", timeAssignedSeconds: 1500 }),
    task("b", "Write the report", { timeAssignedSeconds: 600 }),
    task("c", "مراجعة الميزانية", { timeAssignedSeconds: 900 }),
  ];
  const page = await chromium.openIn("ar_EG.UTF-8", stateWith(tasks));
  await page.waitForSelector(".active-task__time-label");
  const label = await page.$eval(
    ".active-task__time-label",
    (element) => getComputedStyle(element).fontFamily,
  );
  assert.doesNotMatch(label, /Mono/, "the label is in the text face");
  const sides = await page.$$eval(".task-row__title", (titles) =>
    titles.map((title) => {
      const range = document.createRange();
      range.selectNodeContents(title);
      const text = range.getBoundingClientRect();
      const box = title.getBoundingClientRect();
      const contentRight = box.right - parseFloat(getComputedStyle(title).paddingRight);
      return Math.abs(contentRight - text.right) < 2 ? "right" : "left";
    }),
  );
  assert.deepEqual(sides, ["right", "right", "right"], "every row's title at the interface's start");
  await shot(page, "arabic-list");
  await page.$eval(".spotlight-row__see", (element) => element.click());
  await page.waitForSelector(".spotlight__badge");
  assert.equal(
    await page.$eval(".spotlight__badge", (badge) => getComputedStyle(badge).letterSpacing),
    "normal",
  );
  await shot(page, "arabic-spotlight");
  await page.close();
});

test("Add Time names its task, and the point only when one goes", async () => {
  const untimed = await chromium.open(
    stateWith([
      task("a", "Write the report", { status: "in_progress", timeAssignedSeconds: 600 }),
      task("b", "Read the brief"),
    ]),
  );
  await untimed.click(".task-row >> text=Read the brief", { button: "right" });
  await untimed.click(".row-menu__item >> text=Add Time +");
  await untimed.waitForSelector(".add-time__task");
  assert.match(await untimed.textContent(".add-time"), /Read the brief/);
  assert.doesNotMatch(await untimed.textContent(".add-time"), /deduct/);
  await untimed.close();
  const timed = await openPage(
    chromium.browser,
    chromium.server.url,
    stateWith([task("a", "Write the report", { status: "in_progress", timeAssignedSeconds: 600 })]),
  );
  await timed.click(".action--add-time");
  assert.match(await timed.textContent(".add-time"), /Write the report[\s\S]*deduct 1 score point/);
  await shot(timed, "add-time");
  await timed.close();
});
