// What the user's record tells them, as they see it: the editor's hint and
// its button, the forecast in the header and in focus mode's spotlight,
// and the accuracy chart in History, in English, German and Arabic, each
// fitting its window and clean for axe.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { accessibilityProblems, chromiumSession, stateWith, task } from "./harness.mjs";

const chromium = chromiumSession();
const shots = path.resolve(import.meta.dirname, "../../build/screenshots");
mkdirSync(shots, { recursive: true });

const DAY = 86_400_000;
const finished = (i, estimateMinutes, takenMinutes, kind = "completed") => ({
  at: new Date(Date.now() - (1 + (i % 9)) * DAY).toISOString(),
  taskId: `h${i}`,
  title: `Done ${i}`,
  budgetSeconds: estimateMinutes * 60,
  usedSeconds: takenMinutes * 60,
  kind,
  addedSeconds: 0,
  scoreChange: kind === "completed" ? 2 : 1,
});
// Fourteen 20- to 30-minute tasks that mostly took longer, two of them ran out.
const HISTORY = [
  ...Array.from({ length: 12 }, (_, i) => finished(i, 25, 25 + (i % 6) * 3)),
  finished(12, 25, 25, "ran_out"),
  finished(13, 25, 25, "ran_out"),
];
const QUEUE = stateWith([
  task("a", "Write the weekly report", { timeAssignedSeconds: 1500, remainingSeconds: 1380 }),
  task("b", "Review pull requests", { timeAssignedSeconds: 1800 }),
  task("c", "Call the bank"),
  task("d", "Plan tomorrow", { timeAssignedSeconds: 1200 }),
]);

async function expectClean(page, scene) {
  const problems = await accessibilityProblems(page);
  assert.deepEqual(problems, [], `${scene}:\n${problems.join("\n")}`);
}

/** Whether the element lies inside the window, its text uncut. */
function inside(selector) {
  const element = document.querySelector(selector);
  if (!element) return `${selector}: missing`;
  const box = element.getBoundingClientRect();
  if (box.left < 0 || box.right > innerWidth + 0.5) return `${selector}: outside`;
  if (element.scrollWidth > element.clientWidth + 1) return `${selector}: cut`;
  return "ok";
}

for (const [language, tag] of [
  ["en_US.UTF-8", "en"],
  ["de_DE.UTF-8", "de"],
  ["ar_EG.UTF-8", "ar"],
]) {
  test(`${tag}: at 400x600 the header forecasts the queue and the editor offers the record's time`, async () => {
    const page = await chromium.openIn(language, QUEUE, undefined, HISTORY);
    const forecast = await page.waitForSelector(".active-task__forecast");
    // Three timed tasks; the whole forecast, with the late end and the untimed one said apart, in its tooltip.
    assert.match(await forecast.textContent(), /3/);
    assert.match(await forecast.getAttribute("title"), /3.*5.*·.*1/);
    assert.equal(await page.evaluate(inside, ".active-task__forecast"), "ok");
    assert.equal(
      await page.evaluate(() => document.querySelector(".main-frame").scrollHeight <= innerHeight),
      true,
      "the main view still fits",
    );

    await page.click(".action--add");
    await page.fill(".editor__title", "Draft the slides");
    await page.check("#edit-modal-time-toggle");
    const [, minutesField] = await page.$$(".editor__columns input");
    await minutesField.fill("25");
    const hint = await page.waitForSelector(".editor__estimate");
    const hintText = await hint.textContent();
    assert.match(hintText, /14/, "the hint says how many tasks it rests on");
    assert.equal(await page.evaluate(inside, ".editor__estimate-use"), "ok");
    await page.screenshot({ path: path.join(shots, `estimate-hint-${tag}-400x600.png`) });
    await expectClean(page, `${tag} editor with the hint`);
    await page.click(".editor__estimate-use");
    // Fourteen tasks (two ran out) give a median of 1.36: 34 minutes.
    assert.equal(await minutesField.inputValue(), "34", "Use set the time the record gives");
    // It still rests on the 25 minutes the user set: it says so, and offers nothing further.
    assert.equal(await page.$(".editor__estimate-use"), null, "no second offer after Use");
    assert.match(await page.textContent(".editor__estimate"), /34.*25|25.*34/);
    // Never on its own: below five tasks of a size, nothing is said.
    await minutesField.fill("10");
    assert.equal(await page.$(".editor__estimate"), null);
    // The setting hides the hint, from the next opening on.
    await page.click(".editor .dialog-cancel");
    await page.evaluate(() => {
      window.__settings.showEstimateHints = false;
    });
    await page.click(".action--add");
    await page.check("#edit-modal-time-toggle");
    await (await page.$$(".editor__columns input"))[1].fill("25");
    await page.waitForTimeout(200);
    assert.equal(await page.$(".editor__estimate"), null);
    await page.close();
  });

  test(`${tag}: in focus mode at 340x240 the spotlight forecasts the queue, and History charts the record`, async () => {
    const page = await chromium.openIn(language, QUEUE, { width: 340, height: 240 }, HISTORY);
    await page.waitForSelector(".spotlight-row__focus");
    await page.$eval(".spotlight-row__focus", (button) => button.click());
    await page.waitForSelector(".spotlight__forecast");
    const fits = await page.$eval(".spotlight__card", (card) => {
      const box = card.getBoundingClientRect();
      return box.top >= 0 && box.bottom <= innerHeight + 0.5 && card.scrollWidth <= card.clientWidth + 1;
    });
    assert.equal(fits, true, "focus mode's card fits with the forecast");
    await page.waitForTimeout(400); // the view behind fades out
    await page.screenshot({ path: path.join(shots, `forecast-focus-${tag}-340x240.png`) });
    await expectClean(page, `${tag} focus mode`);
    await page.close();

    const history = await chromium.openIn(language, QUEUE, undefined, HISTORY);
    await history.$eval(".title-bar__button:nth-child(1)", (button) => button.click());
    const chart = await history.waitForSelector(".accuracy__chart[role=img]");
    assert.match(await chart.getAttribute("aria-label"), /\d/);
    await history.click(".accuracy__span:nth-child(2)");
    assert.equal(await history.$$eval(".accuracy__column", (columns) => columns.length), 30);
    // Today's column is at the end the text reads towards.
    const order = await history.$$eval(".accuracy__column", (columns) => [
      columns[0].getBoundingClientRect().left,
      columns[columns.length - 1].getBoundingClientRect().left,
    ]);
    assert.equal(order[1] > order[0], tag !== "ar", "today on the reading end");
    await history.click(".accuracy__span:nth-child(1)");
    await chart.scrollIntoViewIfNeeded();
    await history.screenshot({ path: path.join(shots, `accuracy-${tag}-400x600.png`) });
    await expectClean(history, `${tag} history`);
    await history.close();
  });
}
