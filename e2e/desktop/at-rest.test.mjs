// Nobody looking: while the window is minimised, or on another workspace
// (the window manager unmaps it there without minimising it), the page
// draws nothing and the host sends it no tick (nothing falls due), yet the
// clock counts on, and the moment it is seen again it shows the right time.
import assert from "node:assert/strict";
import { execFileSync } from "../programs.mjs";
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

// Each way out of sight, and back.
const unseen = [
  {
    name: "minimised",
    hide: () => app.operate("minimize"),
    show: () => app.operate("unminimize"),
  },
  {
    name: "on another workspace",
    hide: () => execFileSync("xdotool", ["set_num_desktops", "2", "set_desktop", "1"]),
    show: () => execFileSync("xdotool", ["set_desktop", "0"]),
  },
];

for (const { name, hide, show } of unseen) {
  test(`${name}, the page draws nothing and gets no tick for 10 s; seen again, it shows the right time at once`, async () => {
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
    let changes;
    let ticks;
    try {
      await hide();
      await eventually(async () => (await app.inPage(() => document.visibilityState)).ok === "hidden");
      await app.inPage(() => {
        window.__changes = 0;
        window.__ticks = 0;
        window.__QUORVELLE__.listen("timer-tick", () => window.__ticks++);
      });
      await new Promise((resolve) => setTimeout(resolve, 10_000));
      changes = (await app.inPage(() => window.__changes)).ok;
      ticks = (await app.inPage(() => window.__ticks)).ok;
    } finally {
      await show();
    }
    await eventually(async () => (await app.inPage(() => document.visibilityState)).ok === "visible");
    const shown = await secondsShown();
    const elapsed = (Date.now() - startedAt) / 1000;
    assert.equal((await app.inPage(() => document.hasFocus())).ok, true, "the keys go to the page again");
    assert.equal(changes, 0, `the page changed nothing while ${name}`);
    assert.equal(ticks, 0, "the host held its ticks back");
    assert.ok(Math.abs(start - elapsed - shown) <= 2, `shows ${shown} s left, ${elapsed} s after ${start}`);
  });
}
