// What a user's pointer and keys do in the real window: dialogs are never
// window drag regions, number fields take typing as typed, and the toast
// lets clicks through.
import assert from "node:assert/strict";
import { execFileSync } from "../programs.mjs";
import { rmSync } from "node:fs";
import { after, before, test } from "node:test";
import webdriver from "selenium-webdriver";
import { eventually, geometry, prepareHome, startProgram, task } from "./harness.mjs";

const { By } = webdriver;
let app;
let home;

before(async () => {
  ({ home } = prepareHome({
    score: 0,
    tasks: [task("a", "Write the report", { timeAssignedSeconds: 3 * 3600 })],
    stats: { totalCompleted: 0, todayCompleted: 0, lastCompletionDate: "2024-05-01" },
    meta: { lastSavedAt: "2024-05-01T09:00:00+00:00", appVersion: "1.0.0" },
    preferences: { alwaysOnTop: false },
  }));
  app = await startProgram({ home });
  await eventually(async () => (await app.driver.findElements(By.css(".task-row__title"))).length === 1);
});

after(async () => {
  await app?.stop();
  rmSync(home, { recursive: true, force: true });
});

const isMaximized = async () => (await app.operate("is_maximized")).ok;

test("a dialog is no drag region: its heading's double-click and a drag on its overlay leave the window", async () => {
  await app.driver.findElement(By.css(".action--add-time")).click();
  const heading = await app.driver.findElement(By.css("#add-time-heading"));
  await app.driver.actions().doubleClick(heading).perform();
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(await isMaximized(), false);

  // A real press and move of the X pointer, as a window manager sees one.
  const before = geometry();
  const x = before.x + 40;
  const y = before.y + 80;
  execFileSync("xdotool", ["mousemove", String(x), String(y), "mousedown", "1"]);
  for (let step = 1; step <= 8; step++) {
    execFileSync("xdotool", ["mousemove", String(x + step * 8), String(y + step * 5)]);
  }
  execFileSync("xdotool", ["mouseup", "1"]);
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.deepEqual(geometry(), before);
  await app.driver.findElement(By.css(".add-time .dialog-cancel")).click();
});

test("number fields typed key by key in WebKit follow the field rules", async () => {
  await app.driver.findElement(By.css(".task-row")).click();
  await app.driver
    .actions()
    .doubleClick(await app.driver.findElement(By.css(".task-row")))
    .perform();
  const [hours, minutes] = await eventually(async () => {
    const found = await app.driver.findElements(By.css(".editor input[role=spinbutton]"));
    return found.length === 2 ? found : null;
  });
  const typeInto = async (field, keys) => {
    await field.click();
    await app.inPage(() => document.activeElement.select());
    for (const key of keys) await field.sendKeys(key);
    return field.getAttribute("value");
  };
  assert.equal(await hours.getAttribute("value"), "3");
  assert.equal(await typeInto(hours, "-2"), "0");
  assert.equal(await typeInto(hours, "e"), "0");
  assert.equal(await typeInto(hours, "4"), "4");
  assert.equal(await typeInto(minutes, "30"), "0");
  await app.driver.findElement(By.css(".editor .dialog-cancel")).click();
});

test("the toast never catches the pointer", async () => {
  await app.driver.findElement(By.css(".action--upload")).click();
  await app.driver.findElement(By.xpath("//*[normalize-space()='Enter Tasks']")).click();
  await app.driver.findElement(By.css(".bulk-add__text")).sendKeys("From the list; 5");
  await app.driver.findElement(By.css(".bulk-add .dialog-primary")).click();
  await eventually(async () => (await app.driver.findElements(By.css(".toast"))).length === 1);
  const hit = await app.inPage(() => {
    const box = document.querySelector(".toast").getBoundingClientRect();
    const under = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
    return under?.closest(".toast") === null;
  });
  assert.deepEqual(hit, { ok: true });
});
