// Focus mode and minimal mode in the real window on a 1440x900 screen.
import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { after, before, test } from "node:test";
import webdriver from "selenium-webdriver";
import { eventually, geometry, isPinned, prepareHome, startProgram, task } from "./harness.mjs";

const { By } = webdriver;
let app;
let home;

before(async () => {
  ({ home } = prepareHome({
    score: 0,
    tasks: [
      task("a", "Deep work", { timeAssignedSeconds: 3600 }),
      task("b", "Short one", { timeAssignedSeconds: 4 }),
    ],
    stats: { totalCompleted: 0, todayCompleted: 0, lastCompletionDate: "" },
    meta: { lastSavedAt: "x", appVersion: "1.0.0" },
    preferences: { alwaysOnTop: false },
  }));
  app = await startProgram({ home });
});

after(async () => {
  await app?.stop();
  rmSync(home, { recursive: true, force: true });
});

const click = (selector) => app.inPage((selector) => document.querySelector(selector).click(), selector);

test("Focus Mode shows the spotlight in a pinned 340x240 card at the top-right corner", async () => {
  await eventually(async () => (await app.driver.findElements(By.css(".spotlight-row__focus"))).length > 0);
  await click(".spotlight-row__focus");
  await eventually(() => {
    const g = geometry();
    return g.x === 1100 && g.y === 0 && g.width === 340 && g.height === 240;
  });
  assert.ok(isPinned());
  assert.ok(await app.driver.findElement(By.css(".spotlight")));
  assert.equal((await app.driver.findElements(By.css(".spotlight__badge"))).length, 0);
});

test("when the last task ends under the spotlight, minimal mode follows; Show more restores the size", async () => {
  await click(".spotlight__close");
  // The size from before focus mode comes back, the right edge where the card's was.
  await eventually(() => {
    const g = geometry();
    return g.width === 400 && g.height === 600 && g.x + g.width === 1440 && g.y === 0;
  });
  assert.ok(isPinned(), "still pinned");
  // Then let the short task run out.
  await click(".action--complete"); // "Deep work" done: "Short one" (4 s) is active
  await app.operate("set_always_on_top", { enabled: true });
  await click(".spotlight-row__see");
  await eventually(() => {
    const g = geometry();
    return g.width === 340 && g.height === 240 && g.x === 1100 && g.y === 0;
  }, 15000);
  assert.equal((await app.driver.findElements(By.css(".spotlight"))).length, 0);
  await click(".show-more__button");
  await eventually(() => {
    const g = geometry();
    return g.width === 400 && g.height === 600;
  });
});
