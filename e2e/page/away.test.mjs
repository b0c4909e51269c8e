// The away card in Chromium: after a 20-minute sleep told by the host, it
// fits at 400x600 with five rows and over focus mode's 340x240 card, is
// reached by keyboard, has no serious accessibility finding, and its
// answers do what they say.
import assert from "node:assert/strict";
import { test } from "node:test";
import { accessibilityProblems, chromiumSession, stateWith, task } from "./harness.mjs";

const chromium = chromiumSession();
const START = Date.parse("2026-12-17T09:00:00.000Z");

const FIVE = [
  task("a", "Write the weekly report", { timeAssignedSeconds: 600, remainingSeconds: 600 }),
  task("b", "Review pull requests", { timeAssignedSeconds: 300 }),
  task("c", "Answer the landlord's email about the broken heating", { timeAssignedSeconds: 900 }),
  task("d", "Plan tomorrow", { timeAssignedSeconds: 600 }),
  task("e", "Stretch", { timeAssignedSeconds: 300 }),
];

/** The page after a sleep of `minutes`, as the host tells it. */
async function afterSleep(size, before = async () => {}, minutes = 20) {
  const page = await chromium.open(stateWith(FIVE), size, START);
  await before(page);
  await page.clock.runFor(2000);
  await page.evaluate((at) => window.__emit("away", { cause: "sleep", began: true, at }), START + 2000);
  await page.clock.setSystemTime(START + 2000 + minutes * 60_000);
  await page.evaluate(
    (at) => window.__emit("away", { cause: "sleep", began: false, at }),
    START + 2000 + minutes * 60_000,
  );
  await page.clock.runFor(1000);
  await page.waitForSelector(".away-card");
  return page;
}

/** Whether `selector` lies inside the window and nothing in it is cut. */
function inside(selector) {
  const card = document.querySelector(selector).getBoundingClientRect();
  const within = (box) =>
    box.top >= 0 && box.left >= 0 && box.bottom <= innerHeight + 0.5 && box.right <= innerWidth + 0.5;
  const buttons = [...document.querySelectorAll(`${selector} button`)];
  return (
    within(card) &&
    buttons.every(
      (button) => within(button.getBoundingClientRect()) && button.scrollWidth <= button.clientWidth + 1,
    )
  );
}

test("at 400x600 the card says what the sleep cost, fits, and gives the time back by keyboard", async () => {
  const page = await afterSleep({ width: 400, height: 600 });
  const text = (await page.$eval(".away-card", (card) => card.innerText)).replace(/\n+/g, "\n");
  assert.match(text, /^While you were away\nAway 20 min \(asleep\)\n/);
  assert.match(text, /Write the weekly report\n(09:5\d|10:00) counted, ran out \(\+1\)/);
  assert.match(text, /Review pull requests\n05:00 counted, ran out \(\+1\)/);
  assert.match(text, /Answer the landlord's email about the broken heating\n05:0\d counted\n/);
  assert.equal(await page.evaluate(inside, ".away-card"), true);
  assert.equal(
    await page.evaluate(() => document.querySelector(".main-frame").scrollHeight <= innerHeight),
    true,
    "the whole view still fits",
  );
  assert.deepEqual(await accessibilityProblems(page), []);

  // Tab from the top of the page reaches its buttons.
  let focused = "";
  for (let n = 0; n < 20 && focused !== "Give the time back"; n++) {
    await page.keyboard.press("Tab");
    focused = await page.evaluate(() => document.activeElement?.textContent?.trim() ?? "");
  }
  assert.equal(focused, "Give the time back");
  await page.keyboard.press("Enter");
  await page.waitForSelector(".away-card", { state: "detached" });
  await page.clock.runFor(1500);
  const saved = await page.evaluate(() => window.__saves.at(-1));
  // As before the sleep, but what was counted before it, and against the
  // task counting since the return (c), stays counted.
  assert.ok(saved.tasks[0].remainingSeconds >= 595, String(saved.tasks[0].remainingSeconds));
  assert.ok(saved.tasks[2].remainingSeconds >= 895, String(saved.tasks[2].remainingSeconds));
  assert.deepEqual(
    saved.tasks.map((t) => [t.id, t.status, ["a", "c"].includes(t.id) ? "-" : t.remainingSeconds]),
    [
      ["a", "in_progress", "-"],
      ["b", "pending", 300],
      ["c", "pending", "-"],
      ["d", "pending", 600],
      ["e", "pending", 300],
    ],
  );
  assert.equal(saved.score, 5);
  await page.close();
});

test("in focus mode's 340x240 card the away card fits over it", async () => {
  const page = await afterSleep({ width: 340, height: 240 }, (page) =>
    page.$eval(".spotlight-row__focus", (button) => button.click()),
  );
  assert.equal(await page.locator(".spotlight__card").count(), 1, "focus mode's card is up");
  assert.equal(await page.evaluate(inside, ".away-card"), true);
  await page.getByRole("button", { name: "Keep it" }).click();
  await page.waitForSelector(".away-card", { state: "detached" });
  await page.close();
});
