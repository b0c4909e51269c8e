// Nobody looking: while the window is minimised the page draws nothing and
// the host sends it no tick (nothing falls due), yet the clock counts on,
// and the moment it is restored it shows the right time.
import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { after, before, test } from "node:test";
import { eventually, prepareHome, startProgram, stateWith, task } from "./harness.mjs";

let app;
let home;

before(async () => {
  ({ home } = prepareHome(
    stateWith([
      task("a", "Write the report", {
        status: "in_progress",
        timeAssignedSeconds: 1800,
        remainingSeconds: 1500,
      }),
    ]),
  ));
  app = await startProgram({ home });
});

after(async () => {
  await app?.stop();
  rmSync(home, { recursive: true, force: true });
});

/** The header's time left, in seconds. */
async function secondsShown() {
  const text = (await app.inPage(() => document.querySelector(".active-task__time")?.textContent ?? "")).ok;
  const clock = /(\d+):(\d\d)/.exec(text);
  return clock ? Number(clock[1]) * 60 + Number(clock[2]) : null;
}

test("minimised, the page draws nothing and gets no tick for 10 s; restored, it shows the right time at once", async () => {
  const start = await eventually(async () => {
    const shown = await secondsShown();
    return shown !== null && shown < 1500 ? shown : null;
  });
  const startedAt = Date.now();
  await app.inPage(() => {
    window.__changes = 0;
    new MutationObserver((records) => {
      window.__changes += records.length;
    }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  });
  assert.deepEqual(await app.operate("minimize"), { ok: null });
  await eventually(async () => (await app.inPage(() => document.visibilityState)).ok === "hidden");
  await app.inPage(() => {
    window.__changes = 0;
    window.__ticks = 0;
    window.__QUORVELLE__.listen("timer-tick", () => window.__ticks++);
  });
  await new Promise((resolve) => setTimeout(resolve, 10_000));
  const changes = (await app.inPage(() => window.__changes)).ok;
  const ticks = (await app.inPage(() => window.__ticks)).ok;

  assert.deepEqual(await app.operate("unminimize"), { ok: null });
  await eventually(async () => (await app.inPage(() => document.visibilityState)).ok === "visible");
  const shown = await secondsShown();
  const elapsed = (Date.now() - startedAt) / 1000;
  assert.equal(changes, 0, "the page changed nothing while minimised");
  assert.equal(ticks, 0, "the host held its ticks back");
  assert.ok(Math.abs(start - elapsed - shown) <= 2, `shows ${shown} s left, ${elapsed} s after ${start}`);
});
