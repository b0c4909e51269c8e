// The built main view in real Chromium: layout, breakpoints, dragging, the
// context menu and keyboard deletion.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { launchChromium, openPage, servePage, stateWith, task } from "./harness.mjs";

const shots = path.resolve(import.meta.dirname, "../../build/screenshots");
let browser;
let server;

const QUEUE = stateWith([
  task("a", "Write the weekly report", {
    status: "completed",
    timeAssignedSeconds: 1500,
    remainingSeconds: 0,
  }),
  task("b", "Review pull requests", { timeAssignedSeconds: 1500, remainingSeconds: 1380 }),
  task("c", "Plan tomorrow", { timeAssignedSeconds: 600 }),
  task("d", "Call the bank"),
  task("e", "Answer the email from the landlord"),
]);

before(async () => {
  mkdirSync(shots, { recursive: true });
  server = await servePage();
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  server?.close();
});

const titles = (page) => page.$$eval(".task-row__title", (rows) => rows.map((row) => row.textContent));

test("the main view at 400x600", async () => {
  const page = await openPage(browser, server.url, QUEUE);
  assert.deepEqual(await titles(page), [
    "Answer the email from the landlord",
    "Call the bank",
    "Plan tomorrow",
    "Review pull requests",
    "Write the weekly report",
  ]);
  assert.equal(await page.textContent(".header-card__score"), "Score: +5");
  assert.equal(await page.textContent(".active-task__title"), "Review pull requests");
  const card = await page.$eval(".main-card", (element) => element.getBoundingClientRect().width);
  assert.ok(card <= 400 && card > 350, `card ${card} px wide`);
  await page.screenshot({ path: path.join(shots, "main-view-400x600.png") });
  await page.close();
});

test("the width breakpoints of the title bar", async () => {
  const cases = [
    [299, 48, "20px", "📌"],
    [300, 32, "16px", "📌"],
    [349, 32, "16px", "📌"],
    [350, 40, "18px", "📌"],
    [399, 40, "18px", "📌"],
    [400, 40, "18px", "Pin: On"],
  ];
  const page = await openPage(browser, server.url, QUEUE);
  for (const [width, logo, name, pin] of cases) {
    await page.setViewportSize({ width, height: 600 });
    await page.waitForTimeout(250); // the size transitions take 200 ms
    // The name never runs under the pin.
    const clear = await page.evaluate(() => {
      const name = document.querySelector(".title-bar__name").getBoundingClientRect();
      return name.right <= document.querySelector(".title-bar__pin").getBoundingClientRect().left;
    });
    assert.equal(clear, true, `the name runs under the pin at ${width} px`);
    const shown = await page.evaluate(() => ({
      logo: document.querySelector(".title-bar__logo").getBoundingClientRect().width,
      name: getComputedStyle(document.querySelector(".title-bar__name")).fontSize,
      pin: [...document.querySelectorAll(".title-bar__pin span")]
        .filter((span) => getComputedStyle(span).display !== "none")
        .map((span) => span.textContent)
        .join(""),
    }));
    assert.deepEqual(shown, { logo, name, pin }, `at ${width} px`);
  }
  await page.close();
});

test("where the desktop can't keep the window on top, the page says so once and offers no pin", async () => {
  const page = await openPage(browser, server.url, QUEUE);
  assert.equal(await page.locator(".title-bar__pin").count(), 1);
  assert.equal(await page.getByText("doesn't let programs keep a window on top").count(), 0);
  await page.addInitScript(() => {
    window.__canKeepOnTop = false;
  });
  await page.reload();
  const notice = page.getByText(
    "This desktop doesn't let programs keep a window on top of others, so Quorvelle's window can be covered.",
  );
  await notice.waitFor();
  assert.equal(await page.locator(".title-bar__pin").count(), 0);
  await page.screenshot({ path: path.join(shots, "page-cannot-keep-on-top-400x600.png") });
  await page.locator(".state-notice").getByRole("button", { name: "Dismiss" }).click();
  assert.equal(await notice.count(), 0);
  await page.close();
});

test("dragging a row onto another reorders the queue and saves it", async () => {
  const page = await openPage(browser, server.url, QUEUE);
  const from = await page.locator(".task-row", { hasText: "Answer the email" }).boundingBox();
  const to = await page.locator(".task-row", { hasText: "Plan tomorrow" }).boundingBox();
  await page.mouse.move(from.x + 40, from.y + from.height / 2);
  await page.mouse.down();
  await page.mouse.move(from.x + 40, from.y + from.height / 2 + 10, { steps: 4 });
  await page.mouse.move(from.x + 40, to.y + to.height / 2, { steps: 12 });
  await page.mouse.up();
  await page.waitForFunction(() => window.__saves.length === 1);
  const saved = await page.evaluate(() => window.__saves[0].tasks.map((t) => t.id));
  assert.deepEqual(saved, ["a", "b", "e", "c", "d"]);
  assert.deepEqual((await titles(page)).slice(0, 3), [
    "Call the bank",
    "Plan tomorrow",
    "Answer the email from the landlord",
  ]);
  await page.close();
});

test("the context menu offers the row's actions, or deleting the selection", async () => {
  const page = await openPage(browser, server.url, QUEUE);
  await page.click(".task-row >> text=Call the bank", { button: "right" });
  assert.deepEqual(await page.$$eval(".row-menu__item", (items) => items.map((i) => i.textContent)), [
    "Make Active",
    "Add Time +",
    "Delete",
  ]);
  await page.mouse.click(5, 5);
  assert.equal(await page.$(".row-menu"), null);

  await page.click(".task-row >> text=Call the bank");
  await page.click(".task-row >> text=Plan tomorrow", { modifiers: ["Control"] });
  await page.click(".task-row >> text=Review pull requests", { modifiers: ["Control"] });
  await page.click(".task-row >> text=Answer the email", { button: "right" });
  assert.deepEqual(await page.$$eval(".row-menu__item", (items) => items.map((i) => i.textContent)), [
    "Delete Selected (3 tasks)",
  ]);
  await page.click(".row-menu__item");
  // The active task is never deleted this way: the dialog asks about two.
  assert.match(await page.textContent(".delete-confirm__text"), /delete 2 tasks\?/);
  await page.click(".delete-confirm__delete");
  assert.deepEqual(await titles(page), [
    "Answer the email from the landlord",
    "Review pull requests",
    "Write the weekly report",
  ]);
  await page.close();
});

test("Delete deletes one selected task at once, but not while typing", async () => {
  const page = await openPage(browser, server.url, QUEUE);
  await page.click(".task-row >> text=Call the bank");
  await page.keyboard.press("Delete");
  assert.ok(!(await titles(page)).includes("Call the bank"));

  await page.click(".task-row >> text=Plan tomorrow");
  await page.evaluate(() => {
    const field = document.body.appendChild(document.createElement("input"));
    field.focus();
  });
  await page.keyboard.press("Backspace");
  assert.ok((await titles(page)).includes("Plan tomorrow"));
  await page.close();
});

test("a double-click in the title bar, on a button too, toggles maximise once", async () => {
  const page = await openPage(browser, server.url, QUEUE);
  await page.dblclick(".title-bar__name");
  await page.dblclick("button[aria-label='Minimize window']");
  const toggles = await page.evaluate(() => window.__operations.filter((op) => op.includes("maximize")));
  // Each toggle is followed by a look at the real state.
  assert.deepEqual(
    toggles.filter((op) => op === "toggle_maximize"),
    ["toggle_maximize", "toggle_maximize"],
  );
  await page.close();
});

test("a file chosen from the Upload menu is imported, with a toast", async () => {
  const page = await openPage(browser, server.url, stateWith([]));
  assert.equal(await page.textContent(".task-list__empty"), "Create your first task to begin timeboxing.");
  await page.click("text=Upload ▼");
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("text=Upload File")]);
  await chooser.setFiles({
    name: "tasks.csv",
    mimeType: "text/csv",
    buffer: Buffer.from("Task,Minutes\nA,30\nB,5\n"),
  });
  await page.waitForSelector(".toast");
  assert.equal(await page.textContent(".toast"), "Successfully imported 2 tasks!");
  assert.deepEqual(await titles(page), ["B", "A"]);
  assert.equal(await page.$(".upload-menu"), null);
  await page.close();
});

test("Make Active puts a task next in line, above the active row", async () => {
  const page = await openPage(browser, server.url, QUEUE);
  await page.click(".task-row >> text=Answer the email", { button: "right" });
  await page.click("text=Make Active");
  assert.deepEqual(await titles(page), [
    "Call the bank",
    "Plan tomorrow",
    "Answer the email from the landlord",
    "Review pull requests",
    "Write the weekly report",
  ]);
  assert.equal(await page.textContent(".active-task__title"), "Review pull requests");
  await page.close();
});
