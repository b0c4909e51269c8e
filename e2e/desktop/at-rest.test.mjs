// Nobody looking: while the window is minimised, on another workspace
// (the window manager unmaps it there without minimising it), or hidden
// whole under a full-screen window, the page draws nothing and the host
// sends it no tick (nothing falls due), yet the clock counts on, and the
// moment it is seen again it shows the right time. A window above that
// lets it show through is no cover.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "../programs.mjs";
import { rmSync } from "node:fs";
import path from "node:path";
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
  await app.inPage(() => {
    window.__QUORVELLE__.listen("window-covered", ({ payload }) => {
      window.__covered = payload.covered;
    });
  });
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

const pageHidden = async (hidden) =>
  (await app.inPage(() => document.visibilityState)).ok === (hidden ? "hidden" : "visible");
// The page heard it, and the host answers so for a page loaded meanwhile.
const coverTold = async (covered) =>
  (await app.inPage(() => window.__covered === true)).ok === covered &&
  (await app.invoke("window_covered")).ok === covered;

let cover;
const coverWindow = path.resolve(import.meta.dirname, "../wayland/support/plain_window.py");

// Each way out of sight, and back; `outOfSight(true)` says the page knows
// it is out of sight, `outOfSight(false)` that it knows it is seen.
const unseen = [
  {
    name: "minimised",
    hide: () => app.operate("minimize"),
    show: () => app.operate("unminimize"),
    outOfSight: pageHidden,
  },
  {
    name: "on another workspace",
    hide: () => execFileSync("xdotool", ["set_num_desktops", "2", "set_desktop", "1"]),
    show: () => execFileSync("xdotool", ["set_desktop", "0"]),
    outOfSight: pageHidden,
  },
  {
    name: "under a full-screen window",
    hide: () => {
      cover = spawn("python3", [coverWindow, "cover", "#ff0000", "fullscreen"], { stdio: "ignore" });
    },
    show: () => cover.kill(),
    outOfSight: coverTold,
  },
];

for (const { name, hide, show, outOfSight } of unseen) {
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
      await eventually(() => outOfSight(true));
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
    await eventually(() => outOfSight(false));
    const shown = await secondsShown();
    const elapsed = (Date.now() - startedAt) / 1000;
    assert.equal((await app.inPage(() => document.hasFocus())).ok, true, "the keys go to the page again");
    assert.equal(changes, 0, `the page changed nothing while ${name}`);
    assert.equal(ticks, 0, "the host held its ticks back");
    assert.ok(Math.abs(start - elapsed - shown) <= 2, `shows ${shown} s left, ${elapsed} s after ${start}`);
  });
}

test("under a full-screen window with an alpha channel the window is seen, and the page draws on", async () => {
  const veil = spawn("python3", [coverWindow, "veil", "#ff0000", "fullscreen", "translucent"], {
    stdio: "ignore",
  });
  try {
    execFileSync("xdotool", ["search", "--sync", "--onlyvisible", "--name", "^veil$"], { timeout: 20_000 });
    // Time for the cover watch to look, as it does under an opaque window.
    await new Promise((resolve) => setTimeout(resolve, 2_000));
    await app.inPage(() => {
      window.__drawn = 0;
      new MutationObserver((records) => {
        window.__drawn += records.length;
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await new Promise((resolve) => setTimeout(resolve, 3_000));
    assert.equal(await coverTold(false), true, "not taken for covered");
    assert.ok((await app.inPage(() => window.__drawn)).ok > 0, "the running time is drawn");
  } finally {
    veil.kill();
  }
});
