// The spotlight's see-through painting switched on and off while the window
// is resized, under a compositor, as opening and closing the spotlight does:
// WebKitGTK's web process once crashed here when painting went back from
// composited to direct during a resize, and the painting now takes a pixel
// off the view and gives it back after each update while the desktop shows
// through, whatever the window's size does meanwhile. It must never stop.
import assert from "node:assert/strict";
import { spawn } from "../programs.mjs";
import { rmSync } from "node:fs";
import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { prepareHome, privateSession, startProgram, stateWith, task } from "../desktop/harness.mjs";

test("switching the see-through painting around resizes never stops the view", async (t) => {
  const compositor = spawn("picom", ["--backend", "xrender", "--no-fading-openclose"], { stdio: "ignore" });
  t.after(() => compositor.kill());
  await sleep(1000);
  const session = await privateSession(t);
  const { home } = prepareHome(
    stateWith([
      task("a", "Write", { status: "in_progress", timeAssignedSeconds: 600, remainingSeconds: 600 }),
    ]),
  );
  t.after(() => rmSync(home, { recursive: true, force: true }));
  const app = await startProgram({ home, env: session.env });
  t.after(() => app.stop());
  for (let i = 0; i < 15; i++) {
    const done = await app.inPage((i) => {
      const host = window.__QUORVELLE__;
      return Promise.all([
        host.invoke("set_see_through", { enabled: true }),
        host.window("set_size", { width: 340 + (i % 3) * 60, height: 240 + (i % 2) * 200 }),
        host.invoke("set_see_through", { enabled: false }),
        host.window("set_size", { width: 400 + (i % 2) * 100, height: 600 - (i % 3) * 100 }),
        host.window("toggle_maximize"),
      ]).then(() => null);
    }, i);
    assert.ok(!done.error, done.error);
    // Around the moment the painting goes back to direct.
    await sleep(900 + Math.random() * 400);
  }
  assert.doesNotMatch(app.output(), /view stopped/);
});
