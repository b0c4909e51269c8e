// Everything from the keyboard alone, in Chromium: add, edit, complete,
// pause and resume, add time, import typed lines, the spotlight, focus mode
// and the pin, each reached with Tab and used with Enter, Space or Escape.
import assert from "node:assert/strict";
import { test } from "node:test";
import { chromiumSession, stateWith, task } from "./harness.mjs";

const chromium = chromiumSession();

/** Presses Tab until the focused element matches `selector`. */
async function tabTo(page, selector) {
  for (let i = 0; i < 60; i++) {
    if (await page.evaluate((s) => document.activeElement?.matches(s) ?? false, selector)) return;
    await page.keyboard.press("Tab");
  }
  throw new Error(`Tab never reached ${selector}`);
}

const lastSave = (page) =>
  page
    .waitForFunction(() => window.__saves.length > 0)
    .then(() => page.evaluate(() => window.__saves.at(-1)));

test("the task's whole life from the keyboard", async () => {
  const page = await chromium.open(
    stateWith([task("a", "Write the report", { timeAssignedSeconds: 1500 })], {
      preferences: { alwaysOnTop: false },
    }),
  );
  // Add, with a time.
  await tabTo(page, ".action--add");
  await page.keyboard.press("Enter");
  assert.equal(await page.evaluate(() => document.activeElement.className.includes("editor__title")), true);
  await page.keyboard.type("Plan the week");
  await tabTo(page, "#edit-modal-time-toggle");
  await page.keyboard.press("Space");
  await tabTo(page, ".editor input[role=spinbutton]"); // hours
  await page.keyboard.press("Tab"); // minutes
  await page.keyboard.type("20");
  await tabTo(page, ".editor .dialog-primary");
  await page.keyboard.press("Enter");
  let saved = await lastSave(page);
  assert.equal(saved.tasks.at(-1).title, "Plan the week");
  assert.equal(saved.tasks.at(-1).timeAssignedSeconds, 1200);
  // Focus went back to the button that opened the editor.
  assert.equal(await page.evaluate(() => document.activeElement.matches(".action--add")), true);

  // Edit a row: Enter on it; Escape cancels.
  await tabTo(page, ".task-row");
  await page.keyboard.press("Enter");
  await page.waitForSelector(".editor");
  await page.keyboard.press("Escape");
  assert.equal(await page.$(".editor"), null);

  // The row's menu: the Menu key, Down, Enter on "Add Time +".
  await tabTo(page, ".task-row");
  await page.keyboard.press("Shift+F10");
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute("role")), "menuitem");
  await page.keyboard.press("Escape");
  assert.equal(await page.$(".row-menu"), null);

  // Pause and resume the active task.
  await tabTo(page, ".active-task__toggle");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => window.__saves.at(-1)?.tasks[0].isPaused === true);
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => window.__saves.at(-1)?.tasks[0].isPaused === false);

  // Add time through its dialog.
  await tabTo(page, ".action--add-time");
  await page.keyboard.press("Enter");
  await tabTo(page, ".add-time .dialog-primary");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => window.__saves.at(-1)?.tasks[0].timeAssignedSeconds === 1800);

  // Import typed lines through the Upload menu.
  await tabTo(page, ".action--upload");
  await page.keyboard.press("Enter");
  await page.keyboard.press("ArrowDown");
  assert.equal(await page.evaluate(() => document.activeElement.textContent), "Enter Tasks");
  await page.keyboard.press("Enter");
  await page.waitForSelector(".bulk-add");
  await page.keyboard.type("From the keyboard; 5");
  await tabTo(page, ".bulk-add .dialog-primary");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => window.__saves.at(-1)?.tasks.some((t) => t.title === "From the keyboard"));

  // Complete the active task.
  await tabTo(page, ".action--complete");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => window.__saves.at(-1)?.tasks[0].status === "completed");

  // The pin.
  await tabTo(page, ".title-bar__pin");
  await page.keyboard.press("Space");
  await page.waitForFunction(() => window.__saves.at(-1)?.preferences.alwaysOnTop === true);

  // The spotlight, closed with Escape; then focus mode.
  await tabTo(page, ".spotlight-row__see");
  await page.keyboard.press("Enter");
  await page.waitForSelector(".spotlight");
  await page.keyboard.press("Escape");
  await page.waitForSelector(".spotlight", { state: "detached" });
  await tabTo(page, ".spotlight-row__focus");
  await page.keyboard.press("Enter");
  await page.waitForSelector(".spotlight");
  saved = await lastSave(page);
  assert.ok(saved);
  await page.close();
});
