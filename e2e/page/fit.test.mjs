// Everything fits, in every language and in the pseudo-language (a third
// longer): at 400x600 with five rows every control shows without scrolling
// and no label is cut or wrapped; in focus mode's 340x240 window each dialog
// and the spotlight fit or scroll inside themselves, and the reminder stays
// clear of the title bar.
import assert from "node:assert/strict";
import { test } from "node:test";
import { chromiumSession, openPage, stateWith, task } from "./harness.mjs";

const chromium = chromiumSession();

// The desktop's locale for each shipped language, and the pseudo-language.
const LANGUAGES = [
  "en_US.UTF-8",
  "en_XA",
  "de_DE.UTF-8",
  "fr_FR.UTF-8",
  "es_ES.UTF-8",
  "it_IT.UTF-8",
  "pl_PL.UTF-8",
  "pt_BR.UTF-8",
  "ru_RU.UTF-8",
  "ja_JP.UTF-8",
  "zh_CN.UTF-8",
  "ar_EG.UTF-8",
];

const SIX = [
  task("a", "Write the weekly report", { timeAssignedSeconds: 1500, remainingSeconds: 1380 }),
  task("b", "Review pull requests", { timeAssignedSeconds: 1800 }),
  task("c", "Call the bank"),
  task("d", "Plan tomorrow", { timeAssignedSeconds: 600 }),
  task("e", "Answer the landlord's email about the broken heating", { timeAssignedSeconds: 900 }),
  task("f", "Stretch", { timeAssignedSeconds: 300, remainingSeconds: 0, status: "completed" }),
];

/** Controls that are cut, wrapped or outside the window. */
function badControls() {
  const problems = [];
  for (const control of document.querySelectorAll("button, [role=menuitem]")) {
    const box = control.getBoundingClientRect();
    if (box.width === 0 || getComputedStyle(control).visibility === "hidden") continue;
    const name = control.textContent.trim() || control.getAttribute("aria-label");
    if (box.bottom > innerHeight + 0.5 || box.right > innerWidth + 0.5 || box.top < 0)
      problems.push(`${name}: outside`);
    if (control.scrollWidth > control.clientWidth + 1) problems.push(`${name}: cut`);
    // A label on two lines makes the control taller than one line of it.
    const lineHeight = Number.parseFloat(getComputedStyle(control).lineHeight);
    const padding = Number.parseFloat(getComputedStyle(control).paddingTop) * 2;
    if (Number.isFinite(lineHeight) && control.clientHeight - padding > lineHeight * 1.5) {
      problems.push(`${name}: wrapped`);
    }
  }
  return problems;
}

/**
 * Texts cut short (an ellipsis) that must show whole: the program's name,
 * which a long pin label would push aside, or a short task title beside
 * the away card's figures.
 */
function cutTexts(selectors) {
  return selectors.flatMap((selector) =>
    [...document.querySelectorAll(selector)]
      .filter((element) => element.scrollWidth > element.clientWidth + 1)
      .map((element) => `${selector} "${element.textContent.trim()}": cut`),
  );
}

const START = Date.UTC(2024, 4, 1, 10, 0, 0);

for (const language of LANGUAGES) {
  test(`${language}: at 400x600 with five rows every control shows, whole and on one line`, async () => {
    const page = await chromium.openIn(language, stateWith(SIX));
    assert.equal(
      await page.evaluate(() => document.querySelector(".main-frame").scrollHeight <= innerHeight),
      true,
    );
    assert.deepEqual(await page.evaluate(badControls), []);
    // The pseudo-language, a third longer everywhere, may push the name aside
    // (it gives way to the pin by design); a real language never does.
    if (language !== "en_XA") assert.deepEqual(await page.evaluate(cutTexts, [".title-bar__name"]), []);
    await page.click(".action--upload");
    assert.deepEqual(await page.evaluate(badControls), []);
    const items = await page.$$eval(".upload-menu__item", (found) =>
      found.map((item) => item.getClientRects().length),
    );
    assert.deepEqual(items, [1, 1]);
    await page.close();
  });

  test(`${language}: in a 340x240 window each dialog and the spotlight fit or scroll inside themselves`, async () => {
    const page = await chromium.openIn(language, stateWith(SIX), { width: 340, height: 240 });
    const fits = (card, on = page) =>
      on.$eval(card, (element) => {
        const box = element.getBoundingClientRect();
        const inside =
          box.top >= 0 && box.bottom <= innerHeight + 0.5 && box.left >= 0 && box.right <= innerWidth + 0.5;
        const scrolls =
          element.scrollHeight > element.clientHeight && getComputedStyle(element).overflowY !== "visible";
        return inside && (scrolls || element.scrollHeight <= element.clientHeight + 1);
      });
    for (const [card, opener, closer] of [
      [".editor", ".action--add", ".editor .dialog-cancel"],
      [".add-time", ".action--add-time", ".add-time .dialog-cancel"],
    ]) {
      await page.$eval(opener, (button) => button.click());
      assert.equal(await fits(card), true, card);
      await page.$eval(closer, (button) => button.click());
    }
    await page.$eval(".action--upload", (button) => button.click());
    await page.click(".upload-menu__item:nth-child(2)");
    assert.equal(await fits(".bulk-add"), true, ".bulk-add");
    await page.$eval(".bulk-add .dialog-cancel", (button) => button.click());
    // The spotlight scrolls inside its overlay, from the card's top; focus
    // mode's card, without badge and note, fits.
    await page.$eval(".spotlight-row__see", (button) => button.click());
    assert.equal(
      await page.$eval(".spotlight__card", (card) => card.getBoundingClientRect().top >= 0),
      true,
      "the spotlight card starts inside the window",
    );
    await page.$eval(".spotlight__close", (button) => button.click());
    await page.$eval(".spotlight-row__focus", (button) => button.click());
    assert.equal(await fits(".spotlight__card"), true, "focus mode's card");
    const textClear = await page.evaluate(() => {
      const close = document.querySelector(".spotlight__close").getBoundingClientRect();
      const range = document.createRange();
      range.selectNodeContents(document.querySelector(".spotlight__title"));
      return [...range.getClientRects()].every(
        (line) => line.right <= close.left || line.left >= close.right || line.top >= close.bottom,
      );
    });
    assert.equal(textClear, true, "the title runs under the close button");
    await page.close();

    const reminder = await chromium.openIn(language, stateWith([task("x", "Call the bank")]), {
      width: 340,
      height: 240,
    });
    await reminder.waitForSelector(".reminder");
    assert.equal(
      (await fits(".reminder").catch(() => false)) ||
        (await reminder.$eval(".reminder", (element) => {
          const box = element.getBoundingClientRect();
          return box.bottom <= innerHeight + 0.5 && element.scrollHeight >= element.clientHeight;
        })),
      true,
    );
    const clear = await reminder.evaluate(
      () =>
        document.querySelector(".reminder").getBoundingClientRect().top >=
        document.querySelector(".title-bar").getBoundingClientRect().bottom,
    );
    assert.equal(clear, true, "the reminder starts below the title bar");
    await reminder.close();

    // Back after 20 minutes asleep: the card names the tasks the clock ran down, whole.
    const queue = [
      task("p", "Plan tomorrow", { status: "in_progress", timeAssignedSeconds: 600, remainingSeconds: 300 }),
      task("q", "Stretch", { timeAssignedSeconds: 3000, remainingSeconds: 3000 }),
    ];
    const away = await openPage(
      chromium.browser,
      chromium.server.url,
      stateWith(queue),
      { width: 340, height: 240 },
      START,
      [language],
    );
    await away.clock.runFor(2000);
    await away.evaluate((at) => window.__emit("away", { cause: "sleep", began: true, at }), START + 2000);
    await away.clock.setSystemTime(START + 2000 + 20 * 60_000);
    await away.evaluate(
      (at) => window.__emit("away", { cause: "sleep", began: false, at }),
      START + 2000 + 20 * 60_000,
    );
    await away.clock.runFor(1000);
    await away.waitForSelector(".away-card__title");
    assert.deepEqual(await away.evaluate(cutTexts, [".away-card__title"]), []);
    await away.close();
  });
}
