// The README's pictures of the first five minutes: the real window (the
// test build, driven through WebKitWebDriver) on the virtual display with
// the picom compositor over a gradient desktop, so its transparency shows.
// Run by scripts/readme-screenshot.sh; writes docs/first-*.png.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { eventually, geometry, prepareHome, startProgram, stateWith, task } from "../e2e/desktop/harness.mjs";
import { execFileSync, spawn } from "../e2e/programs.mjs";

const docs = path.resolve(import.meta.dirname, "../docs");
const MARGIN = 24;
const scratch = mkdtempSync(path.join(tmpdir(), "quorvelle-shots-"));
const desktop = path.join(scratch, "desktop.png");
execFileSync("convert", ["-size", "1440x900", "gradient:#ff9a8b-#3aafb9", desktop]);
execFileSync("feh", ["--no-fehbg", "--bg-fill", desktop]);
const compositor = spawn("picom", ["--backend", "xrender", "--no-fading-openclose"], { stdio: "ignore" });
await sleep(1000);

function capture(name) {
  const g = geometry();
  const crop = `${g.width + 2 * MARGIN}x${g.height + 2 * MARGIN}+${g.x - MARGIN}+${Math.max(0, g.y - MARGIN)}`;
  execFileSync("import", ["-window", "root", "-crop", crop, "+repage", path.join(docs, `first-${name}.png`)]);
}

const now = new Date();
const queue = stateWith(
  [
    task("1", "Write the weekly report", {
      status: "completed",
      completedAt: now.toISOString(),
      timeAssignedSeconds: 1500,
      remainingSeconds: 0,
    }),
    task("2", "Review pull requests", {
      status: "in_progress",
      timeAssignedSeconds: 1500,
      remainingSeconds: 1383,
    }),
    task("3", "Call the bank", { timeAssignedSeconds: 5, remainingSeconds: 5 }),
    task("4", "Plan tomorrow", { timeAssignedSeconds: 600 }),
  ],
  7,
);
queue.preferences.alwaysOnTop = true;
queue.stats = { totalCompleted: 4, todayCompleted: 2, lastCompletionDate: now.toISOString().slice(0, 10) };
const { home } = prepareHome(queue);
const app = await startProgram({ home });
const click = (selector) => app.inPage((selector) => document.querySelector(selector).click(), selector);
const shown = (selector) =>
  eventually(async () => (await app.inPage((s) => !!document.querySelector(s), selector)).ok, 15000);
try {
  await shown(".action--add");
  await sleep(1500);
  capture("countdown");

  await click(".action--add");
  await shown(".editor__title");
  await app.inPage(() => {
    const title = document.querySelector(".editor__title");
    const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
    set.call(title, "Draft the slides");
    title.dispatchEvent(new Event("input", { bubbles: true }));
    document.querySelector("#edit-modal-time-toggle").click();
  });
  await sleep(500);
  capture("adding");
  await click(".editor .dialog-cancel");

  await click(".spotlight-row__see");
  await shown(".spotlight");
  await sleep(800);
  capture("spotlight");
  await click(".spotlight__close");
  await sleep(800);

  await click(".spotlight-row__focus");
  await eventually(() => geometry().width === 340, 10000);
  await sleep(800);
  capture("focus-card");
  await click(".spotlight__close");
  await eventually(() => geometry().width === 400, 10000);
  await sleep(500);

  // "Review" done by hand: "Call the bank" is next, and runs out.
  await click(".action--complete");
  await eventually(
    async () => (await app.inPage(() => !!document.querySelector(".task-row__title--struck"))).ok,
    15000,
  );
  await sleep(600);
  capture("times-up");

  // Everything done, pinned: 30 s later the corner card.
  await click(".action--complete");
  await eventually(() => geometry().width === 340, 40000);
  await sleep(800);
  capture("corner-card");
} finally {
  await app.stop();
  compositor.kill();
  rmSync(home, { recursive: true, force: true });
  rmSync(scratch, { recursive: true, force: true });
}
console.log("Wrote docs/first-*.png");
