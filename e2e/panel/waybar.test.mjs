// A real bar, not a stand-in: Debian's waybar under a headless sway, with
// the README's module and waybar's own tray, its pixels read with grim.
// sway refuses to run as root, so the compositor, the bar, the session bus
// and the program run as an unprivileged user (nobody) through setpriv;
// the program is copied where that user can reach it.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import {
  chmodSync,
  chownSync,
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { stateWith, task } from "../desktop/harness.mjs";

const root = path.resolve(import.meta.dirname, "../..");
const build = process.env.QUORVELLE_BUILD_DIR ?? path.join(root, "build");
const USER = 65534;
const WIDTH = 1024;
const BAR = 32;

let base;
let home;
let runtime;
let rig;
let busAddress;
let stateFile;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function eventually(check, ms, what) {
  const deadline = Date.now() + ms;
  for (;;) {
    let value = false;
    try {
      value = await check();
    } catch {
      value = false;
    }
    if (value) return value;
    if (Date.now() > deadline) {
      // What the bar showed, to look at.
      writeFileSync(path.join(build, "screenshots/waybar-timed-out.ppm"), barPixels().raw);
      throw new Error(`timed out waiting for ${what}`);
    }
    await sleep(200);
  }
}

function userEnv() {
  return {
    PATH: process.env.PATH,
    HOME: home,
    XDG_RUNTIME_DIR: runtime,
    WAYLAND_DISPLAY: "wayland-1",
    DBUS_SESSION_BUS_ADDRESS: busAddress ?? "",
    LANG: "C.UTF-8",
  };
}

/** Runs a command as the unprivileged user, in the rig's session. */
function asUser(command, args, options = {}) {
  return execFileSync(
    "setpriv",
    [`--reuid=${USER}`, `--regid=${USER}`, "--clear-groups", "--", command, ...args],
    { env: userEnv(), encoding: options.encoding ?? "utf8", maxBuffer: 64 << 20, timeout: 30000 },
  );
}

/** The bar's pixels: [r, g, b] rows of the top BAR lines. */
function barPixels() {
  const ppm = asUser("grim", ["-t", "ppm", "-g", `0,0 ${WIDTH}x${BAR}`, "-"], { encoding: "buffer" });
  // P6\n<w> <h>\n255\n then the bytes.
  let offset = 0;
  const fields = [];
  while (fields.length < 4) {
    while (/\s/.test(String.fromCharCode(ppm[offset]))) offset++;
    let start = offset;
    while (!/\s/.test(String.fromCharCode(ppm[offset]))) offset++;
    fields.push(ppm.subarray(start, offset).toString());
  }
  offset++;
  const [, width, height] = fields.map(Number);
  return { width, height, bytes: ppm.subarray(offset), raw: ppm };
}

/** The pixels that match, in the columns from `left` on (the tray is at the right end). */
function count(pixels, matches, left = 0, right = pixels.width) {
  let found = 0;
  for (let y = 0; y < pixels.height; y++) {
    for (let x = left; x < right; x++) {
      const i = (y * pixels.width + x) * 3;
      if (matches(pixels.bytes[i], pixels.bytes[i + 1], pixels.bytes[i + 2])) found++;
    }
  }
  return found;
}

const TRAY = WIDTH - 48;
const inTray = (pixels, matches) => count(pixels, matches, TRAY);

const magenta = (r, g, b) => r > 230 && g < 30 && b > 230; // the running module's background
const blue = (r, g, b) => r < 30 && g < 30 && b > 230; // the paused module's
const green = (r, g, b) => r < 80 && g > 200 && b < 80; // its text
const teal = (r, g, b) => g > r + 50 && b > r + 50 && r < 90; // the app's icon
const grey = (r, g, b) => Math.abs(r - g) < 25 && Math.abs(g - b) < 25 && r > 80 && r < 160 && b > r; // paused icon

before(async () => {
  base = mkdtempSync(path.join(tmpdir(), "quorvelle-waybar-"));
  chmodSync(base, 0o755);
  const bin = path.join(base, "bin");
  mkdirSync(bin, { mode: 0o755 });
  for (const name of ["quorvelle", "quorvelle-app"]) {
    copyFileSync(path.join(build, name), path.join(bin, name));
    chmodSync(path.join(bin, name), 0o755);
  }
  home = path.join(base, "home");
  runtime = path.join(base, "runtime");
  const data = path.join(home, ".local/share/quorvelle");
  mkdirSync(data, { recursive: true });
  mkdirSync(runtime, { mode: 0o700 });
  stateFile = path.join(data, "state.json");
  writeFileSync(
    stateFile,
    JSON.stringify(
      stateWith([
        task("a", "Write the report", { timeAssignedSeconds: 1800, remainingSeconds: 1453 }),
        task("b", "Call the bank", { timeAssignedSeconds: 600, remainingSeconds: 600 }),
      ]),
    ),
  );
  const quorvelle = path.join(bin, "quorvelle");
  writeFileSync(
    path.join(home, "waybar.json"),
    JSON.stringify({
      layer: "top",
      position: "top",
      height: BAR,
      "modules-left": [],
      "modules-right": ["custom/quorvelle", "tray"],
      // The README's module, as it stands there.
      "custom/quorvelle": {
        "return-type": "json",
        exec: `${quorvelle} status --follow --format waybar --max-width 30`,
        "on-click": `${quorvelle} complete`,
      },
      tray: { spacing: 6, "icon-size": 24 },
    }),
  );
  writeFileSync(
    path.join(home, "waybar.css"),
    `* { font-family: "DejaVu Sans"; font-size: 14px; border: none; min-height: 0; }
window#waybar { background: #202020; }
#custom-quorvelle { background: #ff00ff; color: #00ff00; padding: 0 8px; }
#custom-quorvelle.paused { background: #0000ff; }
#tray { background: #202020; padding: 0 8px; }
`,
  );
  writeFileSync(
    path.join(home, "sway.conf"),
    `output HEADLESS-1 resolution ${WIDTH}x600 bg #303030 solid_color
xwayland enable
exec sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" > "$HOME/bus-address"'
exec waybar -c "$HOME/waybar.json" -s "$HOME/waybar.css"
exec ${quorvelle}
`,
  );
  execFileSync("chown", ["-R", `${USER}:${USER}`, home, runtime]);
  rig = spawn(
    "setpriv",
    [
      `--reuid=${USER}`,
      `--regid=${USER}`,
      "--clear-groups",
      "--",
      "dbus-run-session",
      "--",
      "sway",
      "-c",
      path.join(home, "sway.conf"),
    ],
    {
      env: {
        ...userEnv(),
        WLR_BACKENDS: "headless",
        WLR_RENDERER: "pixman",
        WLR_LIBINPUT_NO_DEVICES: "1",
        WAYLAND_DISPLAY: "",
      },
      stdio: ["ignore", "ignore", "pipe"],
      detached: true,
    },
  );
  let log = "";
  rig.stderr.on("data", (chunk) => (log += chunk));
  const addressFile = path.join(home, "bus-address");
  await eventually(
    () => existsSync(addressFile) && existsSync(path.join(runtime, "wayland-1")),
    20000,
    `sway: ${log}`,
  );
  busAddress = readFileSync(addressFile, "utf8").trim();
});

after(() => {
  if (rig) {
    try {
      process.kill(-rig.pid, "SIGTERM");
    } catch {
      // already gone
    }
  }
  if (base) rmSync(base, { recursive: true, force: true });
});

test("the countdown and the icon appear in waybar, and the tray's Complete completes the task", async () => {
  const quorvelle = path.join(base, "bin/quorvelle");
  // The module: its background, and text on it.
  await eventually(
    () => {
      const bar = barPixels();
      return count(bar, magenta) > 200 && count(bar, green) > 20;
    },
    30000,
    "the module in the bar",
  );
  // The tray's icon, the app's own.
  await eventually(() => inTray(barPixels(), teal) > 100, 15000, "the icon in the tray");
  // Counting down: the module's pixels change from second to second.
  const first = barPixels().raw;
  await sleep(1500);
  assert.notDeepEqual(barPixels().raw, first, "the countdown moves");
  writeFileSync(path.join(build, "screenshots/waybar-running.ppm"), barPixels().raw);

  asUser(quorvelle, ["pause"]);
  await eventually(
    () => {
      const bar = barPixels();
      return (
        count(bar, blue) > 200 &&
        count(bar, magenta) === 0 &&
        inTray(bar, teal) < 20 &&
        inTray(bar, grey) > 50
      );
    },
    10000,
    "the paused module and icon",
  );
  writeFileSync(path.join(build, "screenshots/waybar-paused.ppm"), barPixels().raw);

  // The tray's menu, through the dbusmenu event a bar sends on a click.
  const watcher = asUser("gdbus", [
    "call",
    "--session",
    "--dest",
    "org.kde.StatusNotifierWatcher",
    "--object-path",
    "/StatusNotifierWatcher",
    "--method",
    "org.freedesktop.DBus.Properties.Get",
    "org.kde.StatusNotifierWatcher",
    "RegisteredStatusNotifierItems",
  ]);
  const item = /'(:[\d.]+)/.exec(watcher)?.[1];
  assert.ok(item, `an item registered with waybar's tray: ${watcher}`);
  asUser("gdbus", [
    "call",
    "--session",
    "--dest",
    item,
    "--object-path",
    "/MenuBar",
    "--method",
    "com.canonical.dbusmenu.Event",
    "3",
    "clicked",
    "<0>",
    "0",
  ]);
  await eventually(() => asUser(quorvelle, ["status"]).startsWith("Call the bank"), 10000, "the next task");
  assert.equal(JSON.parse(readFileSync(stateFile, "utf8")).tasks[0].status, "completed");
  await eventually(() => count(barPixels(), magenta) > 200, 10000, "the next task counting in the bar");

  // The program ends: the module empties (waybar hides it), the icon goes.
  execFileSync("pkill", ["-TERM", "-f", path.join(base, "bin/quorvelle-app")]);
  await eventually(
    () => {
      const bar = barPixels();
      return (
        count(bar, magenta) === 0 &&
        count(bar, blue) === 0 &&
        inTray(bar, teal) < 20 &&
        inTray(bar, grey) < 20
      );
    },
    15000,
    "the bar without the program",
  );
});
