// The native Wayland path under a real compositor that offers layer
// surfaces: headless sway (pixman), with an ordinary window over the whole
// output and the program started on top of it. What the user would see is
// read from the output's pixels with grim.
import assert from "node:assert/strict";
import { execFileSync } from "../programs.mjs";
import { copyFileSync, existsSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, beforeEach, test } from "node:test";
import { stateWith, task } from "../desktop/harness.mjs";
import { UserSession, count, eventually, pixel, readPpm, screenshots, sleep } from "./rig.mjs";

const WIDTH = 1024;
const HEIGHT = 768;
// The ordinary window that covers the output: loud red.
const cover = (r, g, b) => r > 240 && g < 20 && b < 20;
const notCover = (r, g, b) => !cover(r, g, b);

let session;
let sway;
let program;
let mouse;

function swaymsg(...command) {
  return session.run("swaymsg", ["-s", sway, command.join(" ")]);
}

function swayQuery(type) {
  return session.run("swaymsg", ["-s", sway, "-t", type]);
}

/** The smallest rectangle holding every pixel that isn't the cover's. */
function programBounds(image) {
  let left = image.width,
    top = image.height,
    right = -1,
    bottom = -1;
  for (let y = 0; y < image.height; y++) {
    for (let x = 0; x < image.width; x++) {
      const i = (y * image.width + x) * 3;
      if (notCover(image.bytes[i], image.bytes[i + 1], image.bytes[i + 2])) {
        left = Math.min(left, x);
        right = Math.max(right, x);
        top = Math.min(top, y);
        bottom = Math.max(bottom, y);
      }
    }
  }
  return right < 0 ? null : { left, top, width: right - left + 1, height: bottom - top + 1 };
}

const near = (bounds, expected, slack = 3) =>
  bounds !== null && Object.entries(expected).every(([key, value]) => Math.abs(bounds[key] - value) <= slack);

async function waitForBounds(expected, what, ms = 20000) {
  let seen = null;
  try {
    await eventually(
      () => near((seen = programBounds(session.grab())), expected),
      ms,
      what,
      () => {
        session.save("sway-timed-out.ppm", session.grab());
        console.error(program.stderrText);
      },
    );
  } catch (error) {
    throw new Error(`${error.message}: saw ${JSON.stringify(seen)}, wanted ${JSON.stringify(expected)}`);
  }
}

/** The virtual pointer (support/virtual_pointer.py): each line answered once handled. */
function startPointer() {
  const helper = session.start(
    "/usr/bin/python3",
    [path.join(session.bin, "virtual_pointer.py"), `${WIDTH}`, `${HEIGHT}`],
    {
      talk: true,
    },
  );
  const waiting = [];
  let text = "";
  helper.stdout.on("data", (chunk) => {
    text += chunk;
    let end;
    while ((end = text.indexOf("\n")) >= 0) {
      text = text.slice(end + 1);
      waiting.shift()?.();
    }
  });
  helper.on("exit", (code) => {
    for (const resolve of waiting.splice(0)) resolve(`the pointer ended (${code}): ${helper.stderrText}`);
  });
  const answered = () => new Promise((resolve) => waiting.push(resolve));
  const ready = answered();
  return {
    ready,
    async send(line) {
      const done = answered();
      helper.stdin.write(`${line}\n`);
      const failure = await done;
      if (failure) throw new Error(failure);
    },
  };
}

async function doubleClick(x, y) {
  await mouse.send(`move ${x} ${y}`);
  for (const step of ["press", "release", "press", "release"]) await mouse.send(step);
  await sleep(500);
}

/** A click at x, y, or a drag from there by dx, dy, in a few steps as a hand would. */
async function pointer(x, y, { dx = 0, dy = 0 } = {}) {
  await mouse.send(`move ${x} ${y}`);
  await sleep(100);
  await mouse.send("press");
  await sleep(300);
  for (let step = 1; step <= 4; step++) {
    await mouse.send(`move ${Math.round(x + (dx * step) / 4)} ${Math.round(y + (dy * step) / 4)}`);
    await sleep(100);
  }
  await mouse.send("release");
  await sleep(300);
}

before(async () => {
  session = new UserSession("sway");
  for (const helper of ["plain_window.py", "virtual_pointer.py"]) {
    copyFileSync(path.join(import.meta.dirname, "support", helper), path.join(session.bin, helper));
  }
  // One task for each test to start on (see beforeEach).
  const state = stateWith(
    [
      "Write the report",
      "Call the bank",
      "Plan the week",
      "Answer the landlord",
      "Book the train",
      "Water the plants",
    ].map((title, i) => task(`t${i}`, title, { timeAssignedSeconds: 1800, remainingSeconds: 1500 })),
  );
  state.preferences.alwaysOnTop = true;
  writeFileSync(session.stateFile, JSON.stringify(state));
  const config = session.writeHomeFile(
    "sway.conf",
    `output HEADLESS-1 resolution ${WIDTH}x${HEIGHT} bg #303030 solid_color
xwayland disable
default_border none
focus_follows_mouse no
# The pointer is drawn into the output's pixels: hidden once still.
seat * hide_cursor 100
# The cover floats over the whole output, above any tiled window.
for_window [app_id="cover"] floating enable, resize set ${WIDTH} ${HEIGHT}, move position 0 0
exec sh -c 'echo "$SWAYSOCK" > "$HOME/sway-socket"; echo "$DBUS_SESSION_BUS_ADDRESS" > "$HOME/bus-address"'
`,
  );
  await session.startCompositor("sway", ["-c", config], {
    env: { WLR_BACKENDS: "headless", WLR_RENDERER: "pixman", WLR_LIBINPUT_NO_DEVICES: "1" },
    ready: () =>
      existsSync(path.join(session.runtime, "wayland-1")) &&
      existsSync(path.join(session.home, "sway-socket")),
  });
  sway = readFileSync(path.join(session.home, "sway-socket"), "utf8").trim();
  mouse = startPointer();
  const failure = await mouse.ready;
  if (failure) throw new Error(failure);
  session.start("/usr/bin/python3", [path.join(session.bin, "plain_window.py"), "cover", "#ff0000"]);
  await eventually(
    () => count(session.grab(), cover) === WIDTH * HEIGHT,
    20000,
    "the cover window",
    () => session.save("sway-timed-out.ppm", session.grab()),
  );
  program = session.start(session.quorvelle, []);
});

after(() => session?.stop());

// After 40 s on one task the spotlight opens on its own, over everything
// these tests look at: each test starts on a new task, which restarts that
// wait.
let started = false;
beforeEach(() => {
  if (started) session.run(session.quorvelle, ["complete"]);
  started = true;
});

test("the pinned window is a layer surface centred above the ordinary window", async () => {
  // The first start may be slow on a loaded machine.
  await waitForBounds({ left: 312, top: 84, width: 400, height: 600 }, "the centred window", 60000);
  const image = session.grab();
  session.save("sway-pinned.ppm", image);
  assert.ok(count(image, notCover, { left: 312, top: 84, right: 712, bottom: 684 }) > 0.97 * 400 * 600);
  assert.doesNotMatch(program.stderrText, /keep a window on top/);
});

test("the keyboard comes when the window is clicked: a task typed into the editor is added", async () => {
  // The header's "+ Add Task", then the editor's title takes the typing.
  await pointer(526, 170);
  await sleep(1000);
  // A new virtual keyboard's keymap is taken in first: wtype waits a little.
  session.run("wtype", ["-s", "500", "Buy milk"]);
  await sleep(300);
  // The dialog's "Add Task".
  await pointer(610, 476);
  await eventually(
    () => JSON.parse(readFileSync(session.stateFile, "utf8")).tasks.some((t) => t.title === "Buy milk"),
    10000,
    "the typed task saved",
    () => session.save("sway-timed-out.ppm", session.grab()),
  );
});

test("a double-click on the title bar maximises it to the output and back; its edges resize it within the minimum", async () => {
  await doubleClick(470, 118);
  await waitForBounds({ left: 0, top: 0, width: WIDTH, height: HEIGHT }, "the maximised window");
  await doubleClick(470, 34);
  await waitForBounds({ left: 312, top: 84, width: 400, height: 600 }, "the window restored");
  // The bottom-right corner, outwards and back.
  await pointer(711, 683, { dx: 100, dy: 50 });
  await waitForBounds({ left: 312, top: 84, width: 500, height: 650 }, "the window grown");
  // Inwards past the minimum: it stops at 350x250.
  await pointer(811, 733, { dx: -300, dy: -600 });
  await waitForBounds({ left: 312, top: 84, width: 350, height: 250 }, "the window at its minimum");
  // The top-left corner moves the window's corner.
  await pointer(312, 84, { dx: -50, dy: -350 });
  await waitForBounds({ left: 262, top: 0, width: 400, height: 334 }, "the window grown up and left");
  await pointer(661, 333, { dx: 0, dy: 266 });
  await pointer(262, 300, { dx: 50, dy: 0 });
  await waitForBounds({ left: 312, top: 0, width: 350, height: 600 }, "the window back to its height");
  await pointer(661, 300, { dx: 50, dy: 0 });
  await pointer(450, 30, { dx: 0, dy: 84 });
  await waitForBounds({ left: 312, top: 84, width: 400, height: 600 }, "the window as it was");
});

test("a drag of the title bar moves it, and it stays whole on the output", async () => {
  await pointer(470, 118, { dx: -200, dy: -60 });
  await waitForBounds({ left: 112, top: 24, width: 400, height: 600 }, "the moved window");
  await pointer(170, 58, { dx: -400, dy: -400 });
  await waitForBounds({ left: 0, top: 0, width: 400, height: 600 }, "the window at the output's corner");
});

test("with 'Open where last closed' it opens as a layer surface where it was closed", async () => {
  // Closed where the drag left it; the setting turned on while it's closed.
  const ended = new Promise((resolve) => program.once("exit", resolve));
  execFileSync("pkill", ["-TERM", "-f", path.join(session.bin, "quorvelle-app")]);
  await ended;
  const settingsFile = path.join(session.home, ".config/quorvelle/settings.json");
  const settings = JSON.parse(readFileSync(settingsFile, "utf8"));
  writeFileSync(settingsFile, JSON.stringify({ ...settings, openWhereLastClosed: true }));
  session.own(settingsFile);
  program = session.start(session.quorvelle, []);
  await waitForBounds({ left: 0, top: 0, width: 400, height: 600 }, "the window where it was", 60000);
});

test("unpinned it becomes an ordinary window that the other covers; focus mode pins the card at the top-right corner", async () => {
  // The pin toggle, in the title bar.
  await pointer(208, 34);
  await eventually(
    () => programBounds(session.grab()) === null,
    20000,
    "the window covered",
    () => session.save("sway-timed-out.ppm", session.grab()),
  );
  assert.match(swayQuery("get_tree"), /"app_id": "org.quorvelle.Quorvelle"/);

  session.run(session.quorvelle, ["focus"]);
  await waitForBounds({ left: WIDTH - 340, top: 0, width: 340, height: 240 }, "the corner card");
  await sleep(3000);
  const image = session.grab();
  session.save("sway-focus.ppm", image);
  // Around the card's rounded corner the window is translucent: the cover shows, dimmed.
  const [r, g, b] = pixel(image, WIDTH - 338, 2);
  assert.ok(
    r > 100 && r > 3 * g && r > 3 * b && !cover(r, g, b),
    `the cover through the corner: ${[r, g, b]}`,
  );
});

test("at scale 2 the card is drawn at twice the pixels, sharper than the 1x card scaled up", async () => {
  const card = `${WIDTH - 340},0 340x240`;
  const single = session.grab(card);
  swaymsg(`output HEADLESS-1 resolution ${WIDTH * 2}x${HEIGHT * 2} scale 2`);
  await eventually(
    () => {
      const double = session.grab();
      return (
        double.width === WIDTH * 2 &&
        near(programBounds(double), { left: 2 * (WIDTH - 340), top: 0, width: 680, height: 480 }, 4)
      );
    },
    20000,
    "the card at scale 2",
  );
  await sleep(1500);
  // grim reads the output's own pixels: the card's region at its 2x size.
  const double = session.grab(card);
  assert.equal(double.width, 680);
  session.save("sway-card-2x.ppm", double);
  session.save("sway-card-1x.ppm", single);
  const upscaled = path.join(screenshots, "sway-card-1x-upscaled.ppm");
  execFileSync("convert", [
    path.join(screenshots, "sway-card-1x.ppm"),
    "-filter",
    "Triangle",
    "-resize",
    "200%",
    upscaled,
  ]);
  // Hard edges: neighbours far apart in brightness. Scaling up splits
  // each into two soft steps.
  const sharpness = (image) => {
    const light = (i) => image.bytes[i] * 0.3 + image.bytes[i + 1] * 0.59 + image.bytes[i + 2] * 0.11;
    let edges = 0;
    for (let y = 0; y < image.height - 1; y++) {
      for (let x = 0; x < image.width - 1; x++) {
        const i = (y * image.width + x) * 3;
        if (Math.abs(light(i) - light(i + 3)) > 100) edges++;
        if (Math.abs(light(i) - light(i + image.width * 3)) > 100) edges++;
      }
    }
    return edges;
  };
  const native = sharpness(double);
  const scaledUp = sharpness(readPpm(readFileSync(upscaled)));
  assert.ok(native > 1.5 * scaledUp, `hard edges: native ${native} against scaled up ${scaledUp}`);
});
