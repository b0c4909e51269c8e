// Compositors without layer surfaces: headless weston, once with XWayland
// (the program takes X11 through it) and once without (a plain Wayland
// window, which can't stay on top, and the program says so).
import assert from "node:assert/strict";
import { execFileSync } from "../programs.mjs";
import { existsSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { afterEach, test } from "node:test";
import { stateWith, task } from "../desktop/harness.mjs";
import { UserSession, count, eventually, readPpm, screenshots } from "./rig.mjs";

const CANNOT =
  "This desktop doesn't let programs keep a window on top of others, so Quorvelle's window can be covered.";
// The page's own navy, behind its rows.
const navy = (r, g, b) => r < 40 && g < 50 && b > 40 && b < 90;

let session;

afterEach(() => session?.stop());

async function startWeston(label, { xwayland }) {
  session = new UserSession(label);
  const state = stateWith([
    task("a", "Write the report", { timeAssignedSeconds: 1800, remainingSeconds: 1453 }),
  ]);
  state.preferences.alwaysOnTop = true;
  writeFileSync(session.stateFile, JSON.stringify(state));
  const log = path.join(session.home, "weston.log");
  // --debug lets weston-screenshooter read the output; pixman draws it.
  const weston = [
    "weston --backend=headless-backend.so --socket=wayland-1 --width=1024 --height=768",
    "--idle-time=0 --use-pixman --debug",
    xwayland ? "--xwayland" : "",
    `--log=${log}`,
  ].join(" ");
  await session.startCompositor(
    "sh",
    ["-c", `echo "$DBUS_SESSION_BUS_ADDRESS" > "$HOME/bus-address"; exec ${weston}`],
    { ready: () => existsSync(path.join(session.runtime, "wayland-1")) },
  );
  if (!xwayland) return {};
  const display = await eventually(
    () => /xserver listening on display (:\d+)/.exec(readFileSync(log, "utf8"))?.[1],
    10000,
    "XWayland's display",
  );
  return { DISPLAY: display };
}

/** The output as weston draws it. */
function screenshot(name) {
  session.run("sh", ["-c", "rm -f wayland-screenshot-*.png && weston-screenshooter"]);
  const png = readdirSync(session.home).find((file) => file.startsWith("wayland-screenshot-"));
  const ppm = path.join(screenshots, `${name}.ppm`);
  execFileSync("convert", [path.join(session.home, png), ppm]);
  return readPpm(readFileSync(ppm));
}

test("without layer surfaces or XWayland: an ordinary Wayland window that says once it can't stay on top", async () => {
  await startWeston("weston", { xwayland: false });
  const program = session.start(session.quorvelle, []);
  await eventually(() => program.stderrText.includes(CANNOT), 20000, "the word on stderr");
  await eventually(
    () => count(screenshot("weston-plain"), navy) > 50000,
    60000,
    "the window",
    () => console.error(program.stderrText),
  );
  assert.equal(program.stderrText.split(CANNOT).length - 1, 1, "said once");
  assert.match(session.run(session.quorvelle, ["status"]), /^Write the report/);
});

test("without layer surfaces but with XWayland: the X11 path, through XWayland", async () => {
  const x = await startWeston("weston-x", { xwayland: true });
  const program = session.start(session.quorvelle, [], { env: x });
  // The window is an X11 one, on XWayland's display.
  await eventually(
    () => /"Quorvelle"/.test(session.run("xwininfo", ["-root", "-tree"], { env: x })),
    30000,
    "the X11 window",
  );
  await eventually(
    () => count(screenshot("weston-xwayland"), navy) > 50000,
    60000,
    "the window drawn",
    () => console.error(program.stderrText),
  );
  assert.doesNotMatch(program.stderrText, /keep a window on top/);
});
