// A row's tooltip, shown under a pointer at rest, closes when the spotlight
// opens over the row: nothing floats over the spotlight's card.
import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { after, before, test } from "node:test";
import webdriver from "selenium-webdriver";
import { execFileSync, spawnSync } from "../programs.mjs";
import { eventually, geometry, prepareHome, startProgram, stateWith, task } from "./harness.mjs";

const { By } = webdriver;
let app;
let home;

before(async () => {
  ({ home } = prepareHome(
    stateWith([
      task("a", "Deep work", { timeAssignedSeconds: 3600, isPaused: true }),
      task("b", "Review pull requests", { timeAssignedSeconds: 1800 }),
    ]),
  ));
  app = await startProgram({ home });
});

after(async () => {
  await app?.stop();
  rmSync(home, { recursive: true, force: true });
});

/** Whether a tooltip window shows on the display. */
function tooltipShown() {
  const tree = execFileSync("xwininfo", ["-root", "-children"], { encoding: "utf8" });
  return [...tree.matchAll(/^\s+(0x[0-9a-f]+)/gm)].some(([, id]) => {
    const type = spawnSync("xprop", ["-id", id, "_NET_WM_WINDOW_TYPE"], { encoding: "utf8" }).stdout ?? "";
    if (!type.includes("_NET_WM_WINDOW_TYPE_TOOLTIP")) return false;
    return execFileSync("xwininfo", ["-id", id], { encoding: "utf8" }).includes("IsViewable");
  });
}

/**
 * The pointer onto `x`, `y`, as a hand brings it to rest there: a move, then
 * one more pixel. The view sets a row's tooltip only once its page has said
 * what is under the pointer, after GTK asked for a tooltip on the first
 * motion, so a single jump onto the row may show none.
 */
async function pointTo(x, y) {
  execFileSync("xdotool", ["mousemove", String(Math.round(x)), String(Math.round(y))]);
  await new Promise((resolve) => setTimeout(resolve, 300));
  execFileSync("xdotool", ["mousemove", String(Math.round(x) + 1), String(Math.round(y))]);
}

test("the spotlight opening closes the tooltip of the row under the pointer", async () => {
  await eventually(async () => (await app.driver.findElements(By.css(".task-row"))).length === 2);
  await app.operate("set_size", { width: 400, height: 600 });
  await eventually(() => geometry().height === 600);
  const { ok: row } = await app.inPage(() => {
    const box = document.querySelectorAll(".task-row")[1].getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  });
  const g = geometry();
  await pointTo(g.x + row.x, g.y + row.y);
  await eventually(tooltipShown, 8000);
  // Opened without moving the pointer, as the idle spotlight opens.
  await app.inPage(() => document.querySelector(".spotlight-row__see").click());
  await eventually(async () => (await app.driver.findElements(By.css(".spotlight__card"))).length === 1);
  await eventually(() => !tooltipShown(), 5000);
  // Closed, and the pointer over a row again: its tooltip shows as before.
  await app.inPage(() => document.querySelector(".spotlight__close").click());
  await eventually(async () => (await app.driver.findElements(By.css(".spotlight__card"))).length === 0);
  execFileSync("xdotool", ["mousemove", String(g.x + 5), String(g.y + 590)]);
  await new Promise((resolve) => setTimeout(resolve, 300));
  await pointTo(g.x + row.x, g.y + row.y);
  await eventually(tooltipShown, 8000);
  execFileSync("xdotool", ["mousemove", "0", "0"]);
});
