// The corner card respects the desktop: with a top panel that reserves
// 32 px (a strut), focus mode's card and minimal mode's card sit below it,
// at the top-right corner of the work area, so the panel's tray and clock
// stay clickable.
import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { execFileSync, spawn } from "../programs.mjs";
import { eventually, geometry, prepareHome, startProgram, task } from "./harness.mjs";

const PANEL = 32;
let app;
let home;
let panel;

before(async () => {
  panel = spawn(path.join(import.meta.dirname, "support/top_panel.py"), [String(PANEL)], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const id = await new Promise((resolve, reject) => {
    panel.stdout.on("data", (chunk) => resolve(chunk.toString().trim()));
    panel.on("exit", (code) => reject(new Error(`the panel ended (${code})`)));
  });
  // left, right, top, bottom, then where each edge's band starts and ends.
  const strut = [0, 0, PANEL, 0, 0, 0, 0, 0, 0, 1439, 0, 0];
  for (const [name, values] of [
    ["_NET_WM_STRUT_PARTIAL", strut],
    ["_NET_WM_STRUT", strut.slice(0, 4)],
  ]) {
    execFileSync("xprop", ["-id", id, "-f", name, "32c", "-set", name, values.join(",")]);
  }
  await eventually(() =>
    execFileSync("xprop", ["-root", "_NET_WORKAREA"], { encoding: "utf8" }).includes(
      `0, ${PANEL}, 1440, ${900 - PANEL}`,
    ),
  );
  ({ home } = prepareHome({
    score: 0,
    tasks: [task("a", "Short one", { timeAssignedSeconds: 3 })],
    stats: { totalCompleted: 0, todayCompleted: 0, lastCompletionDate: "" },
    meta: { lastSavedAt: "x", appVersion: "1.0.0" },
    preferences: { alwaysOnTop: true },
  }));
  app = await startProgram({ home });
});

after(async () => {
  await app?.stop();
  panel?.kill();
  rmSync(home, { recursive: true, force: true });
});

const click = (selector) => app.inPage((selector) => document.querySelector(selector).click(), selector);
const atCorner = () => {
  const g = geometry();
  return g.width === 340 && g.height === 240 && g.x === 1100 && g.y === PANEL && g;
};

test("focus mode's card, then minimal mode's, stand below a top panel", async () => {
  await eventually(
    async () => (await app.inPage(() => !!document.querySelector(".spotlight-row__focus"))).ok,
  );
  await click(".spotlight-row__focus");
  const workArea = execFileSync("xprop", ["-root", "_NET_WORKAREA"], { encoding: "utf8" });
  await eventually(atCorner).catch(() => assert.fail(`${JSON.stringify(geometry())} ${workArea}`));
  // The task runs out under the spotlight: minimal mode, in the same place.
  await eventually(
    async () => (await app.inPage(() => !!document.querySelector(".show-more__button"))).ok,
    10000,
  );
  assert.ok(await eventually(atCorner), JSON.stringify(geometry()));
});
