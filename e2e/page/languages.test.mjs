// The page in other languages, in Chromium: in the pseudo-language no text
// shows that didn't come from the catalogue; the desktop's language is
// spoken and the setting changes it at once; Arabic mirrors the window while
// clocks read left to right; a title in any script takes its own direction.
import assert from "node:assert/strict";
import { test } from "node:test";
import { chromiumSession, stateWith, task } from "./harness.mjs";

const chromium = chromiumSession();

// Titles in Greek: they carry no Latin letter that could pass for an untranslated text.
const GREEK = [
  task("a", "Γράψε την αναφορά", { timeAssignedSeconds: 1500, remainingSeconds: 1380 }),
  task("b", "Έλεγχος κώδικα", { timeAssignedSeconds: 1800 }),
  task("c", "Τράπεζα", { timeAssignedSeconds: 300 }),
];

/**
 * Texts that show a Latin letter outside task titles and the program's
 * name: in the pseudo-language every letter of a catalogue text is
 * accented, so a plain one is a text that skipped the catalogue.
 */
function untranslated() {
  const leaks = [];
  // The locale's own data (History's weekdays, "25m", the forecast's "2:04 PM") is Intl's, not the catalogue's.
  const plain = (text) =>
    /[A-Za-z]/.test(
      text
        .replaceAll("Quorvelle", "")
        .replace(/\b(Mon|Tue|Wed|Thu|Fri|Sat|Sun)\b/g, "")
        .replace(/\b\d+m\b/g, "")
        .replace(/\b\d+:\d\d\s(AM|PM)\b/g, ""),
    );
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!element || element.closest("script, style") || !element.getClientRects().length) continue;
    if (plain(node.textContent)) leaks.push(node.textContent.trim());
  }
  for (const element of document.querySelectorAll("[title], [aria-label], [placeholder], [alt]")) {
    for (const name of ["title", "aria-label", "placeholder", "alt"]) {
      const value = element.getAttribute(name);
      if (value !== null && plain(value)) leaks.push(`${name}="${value}"`);
    }
  }
  return leaks;
}

test("the pseudo-language leaves no text untranslated, in the window, its menus and dialogs", async () => {
  const page = await chromium.openIn("en_XA", stateWith(GREEK));
  const leaks = new Set(await page.evaluate(untranslated));
  const look = async () => (await page.evaluate(untranslated)).forEach((leak) => leaks.add(leak));
  const views = [
    [".action--upload", ".upload-menu"],
    [".action--add", ".editor", ".editor .dialog-cancel"],
    [".action--add-time", ".add-time", ".add-time .dialog-cancel"],
    [".title-bar__button:nth-child(2)", ".settings", ".settings .dialog-primary"],
    [".title-bar__button:nth-child(1)", ".history", ".history .dialog-primary"],
    [".spotlight-row__see", ".spotlight", ".spotlight__close"],
  ];
  for (const [opener, shown, closer] of views) {
    await page.click(opener);
    await page.waitForSelector(shown);
    await look();
    if (closer) await page.click(closer);
    else await page.keyboard.press("Escape");
  }
  await page.click(".task-row", { button: "right" });
  await page.waitForSelector(".row-menu");
  await look();
  await page.keyboard.press("Escape");
  // Two rows selected, then their menu's delete: the confirmation with its plural.
  await page.click(".task-row >> text=Έλεγχος κώδικα");
  await page.click(".task-row >> text=Τράπεζα", { modifiers: ["Control"] });
  await page.click(".task-row >> text=Τράπεζα", { button: "right" });
  await look();
  await page.click(".row-menu__item");
  await page.waitForSelector(".delete-confirm");
  await look();
  assert.deepEqual([...leaks], []);
  await page.close();
});

test("the desktop's language is spoken, and the setting changes it at once, tasks kept", async () => {
  const page = await chromium.openIn("de_DE.UTF-8", stateWith(GREEK));
  assert.equal(await page.getAttribute("html", "lang"), "de");
  assert.equal(await page.textContent(".action--complete"), "Erledigt");
  await page.click(".title-bar__button:nth-child(2)");
  const select = page.locator(".settings__language select");
  assert.equal(await select.locator("option").first().textContent(), "Wie der Desktop (Deutsch)");
  await select.selectOption("ru");
  await page.waitForFunction(() => document.documentElement.lang === "ru");
  assert.equal(await page.textContent(".action--complete"), "Завершить");
  assert.deepEqual(
    await page.$$eval(".task-row__title", (titles) => titles.map((t) => t.textContent.trim()).sort()),
    GREEK.map((t) => t.title).sort(),
  );
  assert.equal(await page.evaluate(() => window.__settings.language), "ru");
  // Back to the desktop's.
  await page.click(".title-bar__button:nth-child(2)");
  await page.locator(".settings__language select").selectOption("");
  await page.waitForFunction(() => document.documentElement.lang === "de");
  await page.close();
});

test("an unknown or unsupported locale falls back to English", async () => {
  for (const locale of ["sv_SE.UTF-8", "C", "tlh"]) {
    const page = await chromium.openIn(locale, stateWith(GREEK));
    assert.equal(await page.getAttribute("html", "lang"), "en", locale);
    assert.equal(await page.textContent(".action--complete"), "Complete", locale);
    await page.close();
  }
});

test("in Arabic the window mirrors; clocks and numbers read left to right", async () => {
  const page = await chromium.openIn("ar_EG.UTF-8", stateWith(GREEK));
  assert.equal(await page.getAttribute("html", "dir"), "rtl");
  const box = (selector) => page.$eval(selector, (element) => element.getBoundingClientRect().toJSON());
  // Title bar: the logo at the right, the window buttons at the left.
  assert.ok((await box(".title-bar__logo")).left > 200);
  assert.ok((await box(".title-bar__window-buttons")).right < 200);
  // A row: its number at the right, its title to the left of the clock.
  const number = await box(".task-row__number");
  const title = await box(".task-row__title");
  assert.ok(number.left > title.right, "the number stands at the row's right");
  // The clock keeps its order: "[25:00]", not mirrored digits.
  assert.equal(
    await page.$eval(".task-row:nth-child(2) .task-row__time", (time) => time.innerText.trim()),
    "[30:00]",
  );
  assert.equal(
    await page.$eval(".active-task__time [dir=ltr]", (clock) => getComputedStyle(clock).direction),
    "ltr",
  );
  // "+5" keeps its sign in front, inside the right-to-left sentence.
  const score = await page.$eval(".header-card__score", (element) => {
    const text = element.firstChild;
    const at = (i) => {
      const range = document.createRange();
      range.setStart(text, i);
      range.setEnd(text, i + 1);
      return range.getBoundingClientRect().left;
    };
    return at(text.textContent.indexOf("+")) < at(text.textContent.indexOf("5"));
  });
  assert.equal(score, true, "the score reads +5");
  // The row menu opens towards the left of where it was asked for.
  const row = await box(".task-row:nth-child(2)");
  await page.mouse.click(row.left + row.width / 2, row.top + row.height / 2, { button: "right" });
  const menu = await box(".row-menu");
  assert.ok(Math.abs(menu.right - (row.left + row.width / 2)) < 2, "the menu ends where it was asked for");
  await page.close();
});

test("a title takes its own direction whatever the language", async () => {
  const titles = [
    task("a", "كتابة التقرير", { timeAssignedSeconds: 1500 }),
    task("b", "Write the report", { timeAssignedSeconds: 600 }),
  ];
  for (const locale of ["en_US.UTF-8", "ar_EG.UTF-8"]) {
    const page = await chromium.openIn(locale, stateWith(titles));
    const directions = await page.$$eval(".task-row__title, .active-task__title", (found) =>
      found.map((element) => [element.textContent.trim(), getComputedStyle(element).direction]),
    );
    assert.deepEqual(
      directions,
      [
        ["كتابة التقرير", "rtl"],
        ["Write the report", "ltr"],
        ["كتابة التقرير", "rtl"],
      ],
      locale,
    );
    await page.close();
  }
});
