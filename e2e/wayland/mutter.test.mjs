// GNOME's compositor, headless: no layer surfaces, so the program takes X11
// through XWayland, where GNOME's window manager keeps it above and lets it
// place focus mode's card.
import assert from "node:assert/strict";
import { existsSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { stateWith, task } from "../desktop/harness.mjs";
import { UserSession, eventually } from "./rig.mjs";

const WIDTH = 1024;
const HEIGHT = 768;

let session;
let x;
let program;

before(async () => {
  session = new UserSession("mutter");
  const state = stateWith([
    task("a", "Write the report", { timeAssignedSeconds: 1800, remainingSeconds: 1453 }),
  ]);
  state.preferences.alwaysOnTop = true;
  writeFileSync(session.stateFile, JSON.stringify(state));
  await session.startCompositor(
    "sh",
    [
      "-c",
      `echo "$DBUS_SESSION_BUS_ADDRESS" > "$HOME/bus-address"; exec mutter --headless --wayland --wayland-display=wayland-1 --virtual-monitor ${WIDTH}x${HEIGHT}`,
    ],
    { ready: () => existsSync(path.join(session.runtime, "wayland-1")) },
  );
  const display = await eventually(
    () => /Using public X11 display (:\d+)/.exec(session.compositor.stderrText)?.[1],
    20000,
    "XWayland's display",
  );
  const auth = await eventually(
    () => readdirSync(session.runtime).find((file) => file.startsWith(".mutter-Xwaylandauth")),
    20000,
    "XWayland's authority",
  );
  x = { DISPLAY: display, XAUTHORITY: path.join(session.runtime, auth) };
  program = session.start(session.quorvelle, [], { env: x });
});

after(() => session?.stop());

/** What `xprop` says of a window (or "-root"), or "" once the window is gone. */
function property(id, name) {
  try {
    return session.run("xprop", [...(id === "-root" ? [id] : ["-id", id]), name], { env: x });
  } catch {
    return "";
  }
}

/**
 * The program's X11 window, once the window manager manages it: looked up
 * afresh each time among the windows it manages, by the program's class, so
 * that a short-lived window of the same name is never the one followed.
 */
async function programWindow() {
  const managed = () => {
    const list = property("-root", "_NET_CLIENT_LIST");
    return (list.match(/0x[0-9a-f]+/g) ?? []).find((id) =>
      /"org\.quorvelle\.Quorvelle"/.test(property(id, "WM_CLASS")),
    );
  };
  return eventually(managed, 60000, "the program's X11 window", () =>
    console.error(program.stderrText, session.run("xwininfo", ["-root", "-tree"], { env: x })),
  );
}

function geometry(id) {
  const info = session.run("xwininfo", ["-id", id], { env: x });
  const field = (name) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(info)[1]);
  return {
    x: field("Absolute upper-left X"),
    y: field("Absolute upper-left Y"),
    width: field("Width"),
    height: field("Height"),
  };
}

test("GNOME's window manager keeps the X11 window above the others", async () => {
  let id;
  await eventually(
    async () => /_NET_WM_STATE_ABOVE/.test(property((id = await programWindow()), "_NET_WM_STATE")),
    60000,
    "the window kept above",
    () => console.error(program.stderrText),
  );
  const { width, height } = geometry(id);
  assert.deepEqual({ width, height }, { width: 400, height: 600 });
  assert.doesNotMatch(program.stderrText, /keep a window on top/);
});

test("focus mode's card goes to the top-right corner there", async () => {
  const id = await programWindow();
  session.run(session.quorvelle, ["focus"]);
  const expected = { x: WIDTH - 340, y: 0, width: 340, height: 240 };
  let seen;
  await eventually(
    () => JSON.stringify((seen = geometry(id))) === JSON.stringify(expected),
    20000,
    "the corner card",
  ).catch((error) => assert.fail(`${error.message}: saw ${JSON.stringify(seen)}`));
  assert.match(session.run("xprop", ["-id", id, "_NET_WM_STATE"], { env: x }), /_NET_WM_STATE_ABOVE/);
});
