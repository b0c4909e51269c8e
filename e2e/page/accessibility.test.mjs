// axe-core over the page's main states in Chromium: no serious or critical
// finding (names, roles, contrast against what is really behind the text).
import assert from "node:assert/strict";
import { test } from "node:test";
import { accessibilityProblems, chromiumSession, stateWith, task } from "./harness.mjs";

const chromium = chromiumSession();

const TASKS = [
  task("a", "Write the weekly report", { timeAssignedSeconds: 1500, remainingSeconds: 1380, isPaused: true }),
  task("b", "Review pull requests", { timeAssignedSeconds: 1800 }),
  task("c", "Call the bank"),
  task("d", "Stretch", { timeAssignedSeconds: 300, remainingSeconds: 0, status: "completed" }),
  task("e", "Ran out", { timeAssignedSeconds: 300, remainingSeconds: 0, status: "struck" }),
  task("f", "Plan tomorrow", { timeAssignedSeconds: 600 }),
];

async function expectNone(page, scene) {
  const problems = await accessibilityProblems(page);
  assert.deepEqual(problems, [], `${scene}:\n${problems.join("\n")}`);
}

test("the main view, empty and with tasks", async () => {
  const empty = await chromium.open(stateWith([]));
  await expectNone(empty, "empty");
  await empty.close();
  const page = await chromium.open(stateWith(TASKS));
  await expectNone(page, "with tasks");
  await page.click(".task-row__title >> text=Plan tomorrow", { button: "right" });
  await expectNone(page, "the row menu");
  await page.keyboard.press("Escape");
  await page.mouse.click(5, 5);
  await page.click(".action--upload");
  await expectNone(page, "the upload menu");
  await page.close();
});

test("each dialog, the spotlight, and settings and history reached by keyboard", async () => {
  const page = await chromium.open(stateWith(TASKS));
  for (const [scene, opener, closer] of [
    ["editor", ".action--add", ".editor .dialog-cancel"],
    ["add time", ".action--add-time", ".add-time .dialog-cancel"],
  ]) {
    await page.click(opener);
    await expectNone(page, scene);
    await page.click(closer);
  }
  await page.click(".action--upload");
  await page.click("text=Enter Tasks");
  await expectNone(page, "bulk add");
  await page.click(".bulk-add .dialog-cancel");
  await page.click(".task-row >> nth=0");
  await page.click(".task-row >> nth=1", { modifiers: ["Control"] });
  await page.keyboard.press("Delete");
  await expectNone(page, "delete confirmation");
  await page.click(".delete-confirm__cancel");
  await page.click(".spotlight-row__see");
  await page.waitForTimeout(400); // the view behind fades out
  await expectNone(page, "spotlight");

  await page.click(".spotlight__close");
  await page.waitForTimeout(400);
  // Settings and History from the keyboard: the title bar's buttons, then
  // the panel's first switch.
  await page.evaluate(() => {
    const at = new Date().toISOString();
    window.__history = [
      {
        at,
        taskId: "a",
        title: "Write",
        budgetSeconds: 1500,
        usedSeconds: 1620,
        kind: "completed",
        addedSeconds: 0,
        scoreChange: 2,
      },
      {
        at,
        taskId: "b",
        title: "Call",
        budgetSeconds: 300,
        usedSeconds: 300,
        kind: "ran_out",
        addedSeconds: 0,
        scoreChange: 1,
      },
    ];
  });
  await page.focus("button[aria-label='Settings']");
  await page.keyboard.press("Enter");
  await page.waitForSelector(".settings input:focus");
  await page.keyboard.press("Space");
  await page.waitForFunction(() => window.__settings.alertWhenTimeRunsOut === false);
  await expectNone(page, "settings");
  await page.keyboard.press("Escape");
  await page.focus("button[aria-label='History']");
  await page.keyboard.press("Enter");
  await page.waitForSelector(".history__task");
  await expectNone(page, "history");
  await page.close();

  const reminder = await chromium.open(stateWith([task("x", "Call the bank")]));
  await reminder.waitForSelector(".reminder");
  await expectNone(reminder, "reminder");
  await reminder.close();
});
