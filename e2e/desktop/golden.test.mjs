// Golden screenshots of the real window: WebKitGTK on a virtual display
// with the picom compositor over a fixed desktop pattern, so that what the
// page leaves transparent shows the desktop. Each scene is compared with
// e2e/desktop/golden/<scene>.png, allowing a small share of pixels to
// differ a little; `make golden` writes them anew when a change is meant
// (look at them before committing). The clock shows only paused or
// unchanging times, and the forecast's time of day is hidden, so the
// pictures don't move.
//
// Two checks read pixels instead: where the page is transparent the desktop
// pattern shows exactly, and the spotlight's running digits are painted
// afresh each second, never over the ones before.
import assert from "node:assert/strict";
import { execFileSync, spawn, spawnSync } from "../programs.mjs";
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync } from "node:fs";
import path from "node:path";
import { after, afterEach, before, test } from "node:test";
import webdriver from "selenium-webdriver";
import { eventually, geometry, prepareHome, startProgram, task } from "./harness.mjs";

const { By } = webdriver;
const GOLDEN = path.resolve(import.meta.dirname, "golden");
const OUT = path.resolve(import.meta.dirname, "../../build/screenshots/golden");
const UPDATE = process.env.UPDATE_GOLDEN === "1";
// A pixel differs when a channel is off by more than this; a picture when
// more than this share of its pixels differ.
const FUZZ = "6%";
const MAX_DIFFERING = 0.004;
const MARGIN = 12;

const TILE = path.join(OUT, "desktop-tile.png");
let compositor;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const stats = (completed = 4) => ({
  totalCompleted: completed,
  todayCompleted: 2,
  lastCompletionDate: "2024-05-01",
});
const meta = { lastSavedAt: "2024-05-01T09:30:00+00:00", appVersion: "1.0.0" };

/** Six tasks, the active one paused so that no time moves. */
const SIX_TASKS = {
  score: 7,
  tasks: [
    task("1", "Write the weekly report", {
      timeAssignedSeconds: 1500,
      remainingSeconds: 1380,
      isPaused: true,
    }),
    task("2", "Review pull requests", { timeAssignedSeconds: 1800 }),
    task("3", "Plan tomorrow", { timeAssignedSeconds: 600 }),
    task("4", "Call the bank"),
    task("5", "Answer the landlord's email about the broken heating", { timeAssignedSeconds: 900 }),
    task("6", "Stretch", {
      timeAssignedSeconds: 300,
      remainingSeconds: 0,
      status: "completed",
      completedAt: "2024-05-01T09:20:00.000Z",
    }),
  ],
  stats: stats(),
  meta,
  preferences: { alwaysOnTop: true },
};

before(() => {
  mkdirSync(OUT, { recursive: true });
  // The desktop: a fixed checkerboard, with a compositor for real transparency.
  execFileSync("convert", [
    "(",
    "-size",
    "16x16",
    "xc:#ff9a8b",
    "xc:#3aafb9",
    "+append",
    ")",
    "(",
    "-size",
    "16x16",
    "xc:#3aafb9",
    "xc:#ff9a8b",
    "+append",
    ")",
    "-append",
    TILE,
  ]);
  execFileSync("feh", ["--no-fehbg", "--bg-tile", TILE]);
  compositor = spawn("picom", ["--backend", "xrender", "--no-fading-openclose"], { stdio: "ignore" });
});

after(() => compositor?.kill());

// A failing scene must not leave its window to the next one.
const opened = new Set();
afterEach(async () => {
  for (const view of opened) await view.close();
});

/** The window and a margin of desktop around it, as the screen shows it. */
function capture(name) {
  const g = geometry();
  const file = path.join(OUT, `${name}.png`);
  const crop = `${g.width + 2 * MARGIN}x${g.height + 2 * MARGIN}+${g.x - MARGIN}+${g.y - MARGIN}`;
  execFileSync("import", ["-window", "root", "-crop", crop, "+repage", file]);
  return file;
}

function matchesGolden(name) {
  const shot = capture(name);
  const golden = path.join(GOLDEN, `${name}.png`);
  if (UPDATE || !existsSync(golden)) {
    execFileSync("cp", [shot, golden]);
    return;
  }
  const diff = path.join(OUT, `${name}.diff.png`);
  const result = spawnSync("compare", ["-metric", "AE", "-fuzz", FUZZ, shot, golden, diff], {
    encoding: "utf8",
  });
  const differing = Number.parseFloat(result.stderr);
  const size = execFileSync("identify", ["-format", "%w %h", golden], { encoding: "utf8" })
    .split(" ")
    .map(Number);
  assert.ok(
    Number.isFinite(differing) && differing / (size[0] * size[1]) <= MAX_DIFFERING,
    `${name}: ${result.stderr.trim()} pixels differ from the golden picture (see ${diff}; make golden renews it)`,
  );
}

/** RGB of the screen at x, y. */
function pixel(x, y) {
  const text = execFileSync("import", ["-window", "root", "-crop", `1x1+${x}+${y}`, "-depth", "8", "txt:-"], {
    encoding: "utf8",
  });
  const match = text.match(/\((\d+),(\d+),(\d+)/);
  return match.slice(1, 4).map(Number);
}

/** The desktop tile's colour at a screen position, seen through the spotlight's 20 % navy veil. */
function desktopThroughVeil(x, y) {
  const desktop = (Math.floor(x / 16) + Math.floor(y / 16)) % 2 === 0 ? [255, 154, 139] : [58, 175, 185];
  const navy = [11, 29, 58];
  return desktop.map((channel, i) => channel * 0.8 + navy[i] * 0.2);
}

const near = (actual, expected) => actual.every((channel, i) => Math.abs(channel - expected[i]) <= 4);

// Where every scene puts the window: on a corner of the desktop's tiles, so
// that the desktop around and behind it is the same in every run.
const AT = { x: 64, y: 32 };

async function place(app, size) {
  await app.operate("set_size", size);
  await app.operate("set_position", AT);
  await eventually(() => {
    const g = geometry();
    return g.width === size.width && g.height === size.height && g.x === AT.x && g.y === AT.y;
  });
}

async function open(state, size = { width: 400, height: 600 }, env = {}) {
  const { home } = prepareHome(state);
  const app = await startProgram({ home, env });
  await eventually(
    async () => (await app.driver.findElements(By.css(".main-frame, .load-failure"))).length > 0,
  );
  await place(app, size);
  // The queue's forecast says a time of day: hidden, its room kept, so that the pictures don't move.
  // One line whatever its length: past midnight it names the day, and would wrap.
  await app.inPage(() => {
    const still = document.createElement("style");
    still.textContent =
      ".active-task__forecast, .spotlight__forecast { visibility: hidden !important; white-space: nowrap !important; overflow: hidden !important; }";
    document.head.append(still);
  });
  // Hover and focus rings away from the picture; the pointer off the window.
  execFileSync("xdotool", ["mousemove", "0", "0"]);
  const view = {
    app,
    home,
    click: (selector) => app.inPage((selector) => document.querySelector(selector).click(), selector),
    async close() {
      if (!opened.delete(view)) return;
      await app.stop();
      rmSync(home, { recursive: true, force: true });
    },
  };
  opened.add(view);
  return view;
}

async function settle() {
  await sleep(900); // transitions of 300 ms, a compositor frame or two
}

/** Opens the settings panel once it shows the settings read from the host. */
async function openSettings(view) {
  await view.click("button[aria-label='Settings']");
  await eventually(async () => {
    const boxes = await view.app.driver.findElements(By.css(".settings__switch input"));
    return boxes.length === 6 && (await boxes[0].isEnabled());
  });
  execFileSync("xdotool", ["mousemove", "0", "0"]);
  await settle();
}

test("the main view, empty and with six tasks, at 400x600 and 1000x700", async () => {
  const empty = await open({
    score: 0,
    tasks: [],
    stats: stats(0),
    meta,
    preferences: { alwaysOnTop: true },
  });
  await settle();
  matchesGolden("main-empty-400x600");
  await empty.close();

  const view = await open(SIX_TASKS);
  await settle();
  matchesGolden("main-six-tasks-400x600");
  await place(view.app, { width: 1000, height: 700 });
  await settle();
  matchesGolden("main-six-tasks-1000x700");
  await view.close();
});

test("each dialog at 400x600", async () => {
  const view = await open(SIX_TASKS);
  const scenes = [
    ["editor", ".action--add", ".editor .dialog-cancel"],
    ["add-time", ".action--add-time", ".add-time .dialog-cancel"],
  ];
  for (const [name, opener, closer] of scenes) {
    await view.click(opener);
    await settle();
    matchesGolden(`dialog-${name}-400x600`);
    await view.click(closer);
  }
  await view.click(".action--upload");
  await settle();
  matchesGolden("menu-upload-400x600");
  await view.app.driver.findElement(By.xpath("//*[normalize-space()='Enter Tasks']")).click();
  await settle();
  matchesGolden("dialog-bulk-add-400x600");
  await view.click(".bulk-add .dialog-cancel");

  // Two rows selected, then Delete: the confirmation.
  const rows = await view.app.driver.findElements(By.css(".task-row"));
  await rows[0].click();
  await view.app.driver
    .actions()
    .keyDown(webdriver.Key.CONTROL)
    .click(rows[1])
    .keyUp(webdriver.Key.CONTROL)
    .perform();
  await view.app.driver.actions().sendKeys(webdriver.Key.DELETE).perform();
  await eventually(async () => (await view.app.driver.findElements(By.css(".delete-confirm"))).length === 1);
  execFileSync("xdotool", ["mousemove", "0", "0"]);
  await settle();
  matchesGolden("dialog-delete-400x600");
  await view.click(".delete-confirm__cancel");
  await openSettings(view);
  matchesGolden("dialog-settings-400x600");
  await view.close();

  const untimed = await open({
    score: 0,
    tasks: [task("a", "Call the bank")],
    stats: stats(0),
    meta,
    preferences: { alwaysOnTop: true },
  });
  await eventually(async () => (await untimed.app.driver.findElements(By.css(".reminder"))).length === 1);
  await settle();
  matchesGolden("dialog-reminder-400x600");
  await untimed.close();
});

test("in German, Arabic (mirrored) and Japanese: the main view at 400x600 and focus mode at 340x240", async () => {
  for (const [language, locale] of [
    ["de", "de_DE.UTF-8"],
    ["ar", "ar_EG.UTF-8"],
    ["ja", "ja_JP.UTF-8"],
  ]) {
    const view = await open(SIX_TASKS, undefined, {
      LANG: locale,
      LANGUAGE: "",
      LC_ALL: "",
      LC_MESSAGES: "",
    });
    await eventually(
      async () => (await view.app.inPage(() => document.documentElement.lang)).ok === language,
    );
    await settle();
    matchesGolden(`main-six-tasks-${language}-400x600`);
    await view.click(".spotlight-row__focus");
    await eventually(() => geometry().width === 340 && geometry().height === 240);
    await settle();
    matchesGolden(`focus-mode-${language}-340x240`);
    await view.close();
  }
});

test("titles in Chinese and Arabic show in the header card, the list and the spotlight", async () => {
  const view = await open({
    score: 3,
    tasks: [
      task("1", "写周报并发给团队", { timeAssignedSeconds: 1500, remainingSeconds: 1380, isPaused: true }),
      task("2", "مراجعة طلبات الدمج", { timeAssignedSeconds: 1800 }),
      task("3", "Plan tomorrow 明天的计划", { timeAssignedSeconds: 600 }),
    ],
    stats: stats(),
    meta,
    preferences: { alwaysOnTop: true },
  });
  await settle();
  matchesGolden("main-scripts-400x600");
  await view.click(".spotlight-row__see");
  await settle();
  matchesGolden("spotlight-scripts-400x600");
  await view.close();
});

/** The names of the threads of the program's web processes (those with the program's home). */
function webProcessThreads(home) {
  const names = [];
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      if (readFileSync(`/proc/${pid}/comm`, "utf8").trim() !== "WebKitWebProces") continue;
      if (!readFileSync(`/proc/${pid}/environ`, "latin1").split("\0").includes(`HOME=${home}`)) continue;
      for (const task of readdirSync(`/proc/${pid}/task`)) {
        names.push(readFileSync(`/proc/${pid}/task/${task}/comm`, "utf8").trim());
      }
    } catch {
      // ended meanwhile
    }
  }
  return names;
}

test("the spotlight at 400x600 shows the desktop around its card; its digits are painted afresh, from their key", async () => {
  const view = await open({
    score: 7,
    tasks: [task("1", "Write the weekly report", { timeAssignedSeconds: 3600, remainingSeconds: 3599 })],
    stats: stats(),
    meta,
    preferences: { alwaysOnTop: false },
  });
  await view.click(".spotlight-row__see");
  await settle();
  const g = geometry();
  // Between the card and the window's edges the page is transparent.
  for (const [x, y] of [
    [g.x + 20, g.y + 20],
    [g.x + g.width - 20, g.y + 40],
    [g.x + 30, g.y + g.height - 30],
    [g.x + Math.round(g.width / 2), g.y + g.height - 20],
  ]) {
    const seen = pixel(x, y);
    assert.ok(near(seen, desktopThroughVeil(x, y)), `at ${x - g.x},${y - g.y} ${seen} is not the desktop`);
  }
  // The time changes every second. Painted over the old one, the digits'
  // translucent box would be laid again over itself and deepen each time.
  const box = await view.app.inPage(() => {
    const r = document.querySelector(".spotlight__time").getBoundingClientRect();
    return { x: Math.round(r.x), y: Math.round(r.y), height: Math.round(r.height) };
  });
  const beside = () => pixel(g.x + box.ok.x + 3, g.y + box.ok.y + Math.round(box.ok.height / 2));
  const first = beside();
  // Meanwhile, second after second: the window's last row shows the desktop
  // through the veil (the view is a pixel shorter every other second), and
  // the card stays where it is.
  const cardTop = () =>
    view.app.inPage(() => document.querySelector(".spotlight__card").getBoundingClientRect().top);
  const top = (await cardTop()).ok;
  for (let sample = 0; sample < 12; sample++) {
    for (const x of [g.x + 20, g.x + Math.round(g.width / 2)]) {
      const y = g.y + g.height - 1;
      const seen = pixel(x, y);
      assert.ok(
        near(seen, desktopThroughVeil(x, y)),
        `sample ${sample}: the last row at ${x - g.x} is ${seen}`,
      );
    }
    assert.equal((await cardTop()).ok, top, `sample ${sample}: the card moved`);
    await sleep(330);
  }
  await sleep(1000);
  const later = beside();
  assert.ok(
    later.every((channel, i) => Math.abs(channel - first[i]) <= 1),
    `the digits' box went from ${first} to ${later}`,
  );
  // The digits themselves are painted on a key the host takes away: on
  // screen they move on each second, and the key's black never shows.
  const clock = (
    await view.app.inPage(() => {
      const element = document.querySelector(".spotlight__time > span");
      const r = element.getBoundingClientRect();
      return {
        x: Math.ceil(r.x),
        y: Math.ceil(r.y),
        width: Math.floor(r.width) - 1,
        height: Math.floor(r.height) - 1,
        keyed: element.classList.contains("spotlight__clock--keyed"),
      };
    })
  ).ok;
  assert.ok(clock.keyed, "the running time is on its key");
  const digits = () =>
    execFileSync("import", [
      "-window",
      "root",
      "-crop",
      `${clock.width}x${clock.height}+${g.x + clock.x}+${g.y + clock.y}`,
      "-depth",
      "8",
      "rgb:-",
    ]);
  const before = digits();
  await sleep(1100);
  const after = digits();
  assert.ok(!before.equals(after), "the digits on screen didn't move on");
  let darkest = 255;
  for (let i = 0; i < after.length; i += 3)
    darkest = Math.min(darkest, Math.max(after[i], after[i + 1], after[i + 2]));
  assert.ok(darkest >= 40, `the key shows through the digits (a pixel at most ${darkest})`);
  // All of it painted directly: OpenGL (Mesa's llvmpipe, without a GPU) never started.
  const threads = webProcessThreads(view.home);
  assert.ok(
    threads.length > 0 && !threads.some((name) => /llvmpipe|Compositor/.test(name)),
    threads.join(" "),
  );
  await view.close();
});

test("the spotlight's look at 400x600, focus mode at 340x240, and minimal mode", async () => {
  const view = await open(SIX_TASKS);
  await view.click(".spotlight-row__see");
  await settle();
  matchesGolden("spotlight-400x600");
  await view.click(".spotlight__close");
  await view.click(".spotlight-row__focus");
  await eventually(() => geometry().width === 340 && geometry().height === 240);
  await settle();
  matchesGolden("focus-mode-340x240");
  await view.close();

  // The last task runs out under the spotlight: minimal mode.
  const last = await open({
    score: 0,
    tasks: [task("a", "Short one", { timeAssignedSeconds: 2 })],
    stats: stats(0),
    meta,
    preferences: { alwaysOnTop: true },
  });
  await last.click(".spotlight-row__see");
  await eventually(() => geometry().width === 340 && geometry().height === 240, 10000);
  await settle();
  matchesGolden("minimal-mode");
  // The settings in the small card scroll inside themselves.
  await openSettings(last);
  matchesGolden("dialog-settings-340x240");
  await last.close();
});
