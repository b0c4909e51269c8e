// `quorvelle status --follow`: the lines a panel reads, pushed by the
// running copy at each change, across pause, resume, completion and the
// program ending and starting again; and waybar's format.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "../programs.mjs";
import { rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { afterEach, test } from "node:test";
import {
  eventually,
  prepareHome,
  privateSession,
  runShipped,
  shippedBinary,
  startProgram,
  stateWith,
  task,
} from "./harness.mjs";

let app;
let home;
let follower;
afterEach(async () => {
  follower?.kill();
  follower = undefined;
  await app?.stop();
  app = undefined;
  if (home) rmSync(home, { recursive: true, force: true });
  home = undefined;
});

/** Starts a follower; `lines` grows as it prints. */
function follow(env, args) {
  const lines = [];
  let partial = "";
  const child = spawn(shippedBinary, ["status", "--follow", ...args], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: "", ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  child.stdout.setEncoding("utf8");
  child.stdout.on("data", (chunk) => {
    const parts = (partial + chunk).split("\n");
    partial = parts.pop();
    lines.push(...parts);
  });
  let err = "";
  child.stderr.on("data", (chunk) => (err += chunk));
  const ended = new Promise((resolve) => child.on("exit", (code) => resolve(code)));
  return { child, lines, ended, err: () => err, kill: () => child.kill() };
}

test("a follower gets a line at each change, the stopped state while no copy runs, and ends with its reader", async (t) => {
  const session = await privateSession(t);
  ({ home } = prepareHome(
    stateWith([
      task("a", "Write the report", { timeAssignedSeconds: 1800, remainingSeconds: 1453 }),
      task("b", "Call the bank", { timeAssignedSeconds: 600, remainingSeconds: 600 }),
    ]),
  ));
  const run = (args) => runShipped({ ...process.env, HOME: home, XDG_DATA_HOME: "", ...session.env }, args);

  // Started before the program: it says so and waits.
  follower = follow(session.env, []);
  await eventually(() => follower.lines.length > 0);
  assert.deepEqual(follower.lines, ["Quorvelle is not running"]);

  app = await startProgram({ home, env: session.env });
  await eventually(() => /^Write the report 24:1\d$/.test(follower.lines.at(-1)), 15000);
  // Counting down: one line a second, each different.
  const counted = follower.lines.length;
  await eventually(() => follower.lines.length >= counted + 2);
  const countdown = follower.lines.slice(1);
  assert.equal(new Set(countdown).size, countdown.length);

  assert.equal(run(["pause"]).code, 0);
  await eventually(() => /^Write the report 2\d:\d\d \(paused\)$/.test(follower.lines.at(-1)), 2000);
  const paused = follower.lines.length;
  await new Promise((resolve) => setTimeout(resolve, 2500));
  assert.equal(follower.lines.length, paused, "a paused task prints nothing more");

  assert.equal(run(["resume"]).code, 0);
  await eventually(() => !/paused/.test(follower.lines.at(-1)), 2000);
  assert.equal(run(["complete"]).code, 0);
  await eventually(() => /^Call the bank (10:00|09:5\d)$/.test(follower.lines.at(-1)), 2000);

  // The program ends and starts again: the follower stays.
  await app.stop();
  app = undefined;
  await eventually(() => follower.lines.at(-1) === "Quorvelle is not running", 10000);
  app = await startProgram({ home, env: session.env });
  await eventually(() => /^Call the bank/.test(follower.lines.at(-1)), 15000);
  assert.equal(follower.err(), "");

  // A reader that goes away ends it quietly, even while nothing changes.
  assert.equal(run(["pause"]).code, 0);
  follower.child.stdout.destroy();
  assert.equal(await follower.ended, 0);
});

test("waybar's format: text cut to the width, tooltip, class and share of the budget", async (t) => {
  const session = await privateSession(t);
  ({ home } = prepareHome(
    stateWith(
      [
        task("a", "Write the quarterly report", {
          timeAssignedSeconds: 1200,
          remainingSeconds: 300,
          isPaused: true,
        }),
      ],
      4,
    ),
  ));
  app = await startProgram({ home, env: session.env });
  follower = follow(session.env, ["--format", "waybar", "--max-width", "16"]);
  await eventually(() => follower.lines.length > 0, 15000);
  const { tooltip, ...first } = JSON.parse(follower.lines[0]);
  assert.deepEqual(first, { text: "Write the… 05:00", class: "paused", percentage: 75 });
  // Its last line, the forecast, says a time of day.
  assert.match(
    tooltip,
    /^Write the quarterly report\n05:00 left \(paused\)\nScore 4 · 1 task left\nDone around \d/,
  );
  const once = runShipped({ ...process.env, HOME: home, XDG_DATA_HOME: "", ...session.env }, [
    "status",
    "--format",
    "waybar",
  ]);
  assert.equal(JSON.parse(once.out).text, "Write the quarterly report 05:00");
  await app.stop();
  app = undefined;
  await eventually(() => JSON.parse(follower.lines.at(-1)).class === "stopped", 10000);
  assert.deepEqual(JSON.parse(follower.lines.at(-1)), {
    text: "",
    tooltip: "Quorvelle is not running",
    class: "stopped",
    percentage: 0,
  });
});

/** The program on a private bus, counting down one task; the session it runs in. */
async function startCounting(t) {
  const session = await privateSession(t);
  ({ home } = prepareHome(
    stateWith([task("a", "Write the report", { timeAssignedSeconds: 1800, remainingSeconds: 1453 })]),
  ));
  app = await startProgram({ home, env: session.env });
  return session;
}

test("i3blocks shows the README's block, a line at each change", async (t) => {
  const session = await startCounting(t);
  const config = path.join(home, "i3blocks.conf");
  writeFileSync(config, `[quorvelle]\ncommand=${shippedBinary} status --follow\ninterval=persist\n`);
  const bar = spawn("i3blocks", ["-c", config], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: "", ...session.env },
    stdio: ["pipe", "pipe", "ignore"],
  });
  t.after(() => bar.kill());
  let out = "";
  bar.stdout.on("data", (chunk) => (out += chunk));
  const shown = () => [...out.matchAll(/"full_text":"([^"]*)"/g)].map((match) => match[1]);
  await eventually(() => shown().some((text) => /^Write the report 24:\d\d$/.test(text)), 10000);
  const seen = new Set(shown()).size;
  await eventually(() => new Set(shown()).size >= seen + 2, 5000);
});

test("polybar shows the README's module, the countdown moving", async (t) => {
  const session = await startCounting(t);
  const config = path.join(home, "polybar.ini");
  // The README's module, with a background to find it by.
  writeFileSync(
    config,
    [
      "[bar/test]",
      "width = 100%",
      "height = 28",
      "background = #202020",
      "foreground = #00ff00",
      "font-0 = DejaVu Sans:size=11;2",
      "modules-right = quorvelle",
      "override-redirect = true",
      "",
      "[module/quorvelle]",
      "type = custom/script",
      `exec = ${shippedBinary} status --follow`,
      "tail = true",
      `click-left = ${shippedBinary} complete`,
      "format-background = #ff00ff",
      "",
    ].join("\n"),
  );
  const bar = spawn("polybar", ["-q", "-c", config, "test"], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: "", ...session.env },
    stdio: "ignore",
  });
  t.after(() => bar.kill());
  // The bar's strip, as raw RGB bytes.
  const strip = () =>
    execFileSync("sh", ["-c", "import -window root -crop 1440x28+0+0 png:- | convert png:- rgb:-"], {
      maxBuffer: 16 << 20,
    });
  const magenta = (bytes) => {
    let found = 0;
    for (let i = 0; i + 2 < bytes.length; i += 3) {
      if (bytes[i] > 230 && bytes[i + 1] < 30 && bytes[i + 2] > 230) found++;
    }
    return found;
  };
  await eventually(() => magenta(strip()) > 500, 15000);
  // The first line may come from the state file while the program is still
  // starting: the countdown is waited for, then seen moving on.
  const changes = async (ms) => {
    const before = strip();
    await eventually(() => !strip().equals(before), ms);
  };
  await changes(10000);
  await changes(2500);
});

test("over five starts of a follower, no line shows an older second than one before it", async (t) => {
  const session = await privateSession(t);
  ({ home } = prepareHome(
    stateWith([
      task("a", "Write the report", {
        status: "in_progress",
        timeAssignedSeconds: 1800,
        remainingSeconds: 1453,
      }),
    ]),
  ));
  app = await startProgram({ home, env: session.env });
  const seconds = (line) => {
    const [, minutes, rest] = line.match(/(\d+):(\d\d)$/);
    return Number(minutes) * 60 + Number(rest);
  };
  for (let start = 0; start < 5; start++) {
    follower = follow(session.env, []);
    await eventually(() => follower.lines.length >= 3, 10000);
    follower.kill();
    const left = follower.lines.slice(0, 3).map(seconds);
    for (let i = 1; i < left.length; i++) {
      assert.ok(left[i] < left[i - 1], `start ${start + 1}: ${follower.lines.slice(0, 3).join(" | ")}`);
    }
    follower = undefined;
  }
});
