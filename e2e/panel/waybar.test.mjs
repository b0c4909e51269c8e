// A real bar, not a stand-in: Debian's waybar under a headless sway, with
// the README's module and waybar's own tray, its pixels read with grim.
// sway refuses to run as root, so the compositor, the bar, the session bus
// and the program run as an unprivileged user (as root, nobody through
// setpriv; otherwise the user running the tests);
// the program is copied where that user can reach it.
import assert from "node:assert/strict";
import { execFileSync } from "../programs.mjs";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { stateWith, task } from "../desktop/harness.mjs";
import { UserSession, count as countIn, eventually as eventuallyIn } from "../wayland/rig.mjs";

const WIDTH = 1024;
const BAR = 32;

let session;
let stateFile;

const asUser = (command, args, options) => session.run(command, args, options);

/** The bar's pixels: [r, g, b] rows of the top BAR lines. */
const barPixels = () => session.grab(`0,0 ${WIDTH}x${BAR}`);

// What the bar showed when a wait ran out, to look at.
const eventually = (check, ms, what) =>
  eventuallyIn(check, ms, what, () => session.save("waybar-timed-out.ppm", barPixels()));

/** The pixels that match, in the columns from `left` on (the tray is at the right end). */
const count = (pixels, matches, left = 0, right = pixels.width) => countIn(pixels, matches, { left, right });

const TRAY = WIDTH - 48;
const inTray = (pixels, matches) => count(pixels, matches, TRAY);

const magenta = (r, g, b) => r > 230 && g < 30 && b > 230; // the running module's background
const blue = (r, g, b) => r < 30 && g < 30 && b > 230; // the paused module's
const green = (r, g, b) => r < 80 && g > 200 && b < 80; // its text
const teal = (r, g, b) => g > r + 50 && b > r + 50 && r < 90; // the app's icon
const grey = (r, g, b) => Math.abs(r - g) < 25 && Math.abs(g - b) < 25 && r > 80 && r < 160 && b > r; // paused icon

before(async () => {
  session = new UserSession("waybar");
  stateFile = session.stateFile;
  writeFileSync(
    stateFile,
    JSON.stringify(
      stateWith([
        task("a", "Write the report", { timeAssignedSeconds: 1800, remainingSeconds: 1453 }),
        task("b", "Call the bank", { timeAssignedSeconds: 600, remainingSeconds: 600 }),
      ]),
    ),
  );
  const quorvelle = session.quorvelle;
  session.writeHomeFile(
    "waybar.json",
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
  session.writeHomeFile(
    "waybar.css",
    `* { font-family: "DejaVu Sans"; font-size: 14px; border: none; min-height: 0; }
window#waybar { background: #202020; }
#custom-quorvelle { background: #ff00ff; color: #00ff00; padding: 0 8px; }
#custom-quorvelle.paused { background: #0000ff; }
#tray { background: #202020; padding: 0 8px; }
`,
  );
  const config = session.writeHomeFile(
    "sway.conf",
    `output HEADLESS-1 resolution ${WIDTH}x600 bg #303030 solid_color
xwayland enable
exec sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" > "$HOME/bus-address"'
exec waybar -c "$HOME/waybar.json" -s "$HOME/waybar.css"
exec ${quorvelle}
`,
  );
  await session.startCompositor("sway", ["-c", config], {
    env: { WLR_BACKENDS: "headless", WLR_RENDERER: "pixman", WLR_LIBINPUT_NO_DEVICES: "1" },
    ready: () => existsSync(path.join(session.runtime, "wayland-1")),
  });
});

after(() => session?.stop());

test("the countdown and the icon appear in waybar, and the tray's Complete completes the task", async () => {
  const quorvelle = session.quorvelle;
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
  // Counting down: the module's pixels change from second to second. The
  // first line may come from the state file while the program is still
  // starting, so the first change may take longer than a second.
  const changes = async (ms, what) => {
    const before = barPixels().raw;
    await eventually(() => !barPixels().raw.equals(before), ms, what);
  };
  await changes(10000, "the countdown starting");
  await changes(2500, "the countdown moving on");
  session.save("waybar-running.ppm", barPixels());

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
  session.save("waybar-paused.ppm", barPixels());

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
  const menu = (method, ...args) =>
    asUser("gdbus", [
      "call",
      "--session",
      "--dest",
      item,
      "--object-path",
      "/MenuBar",
      "--method",
      method,
      ...args,
    ]);
  const layout = menu("com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "@as []");
  const complete = /\((\d+), \{'label': <'Complete'>/.exec(layout)?.[1];
  assert.ok(complete, `Complete in the menu: ${layout}`);
  menu("com.canonical.dbusmenu.Event", complete, "clicked", "<0>", "0");
  await eventually(() => asUser(quorvelle, ["status"]).startsWith("Call the bank"), 10000, "the next task");
  // Saved once the page has it (a read of the status may come first).
  await eventually(
    () => JSON.parse(readFileSync(stateFile, "utf8")).tasks[0].status === "completed",
    5000,
    "the completion saved",
  );
  await eventually(() => count(barPixels(), magenta) > 200, 10000, "the next task counting in the bar");

  // The program ends: the module empties (waybar hides it), the icon goes.
  execFileSync("pkill", ["-TERM", "-f", path.join(session.bin, "quorvelle-app")]);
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
