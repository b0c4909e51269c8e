// Drives the test build of the real program through WebKitWebDriver, and
// reads the window back from the X server, as a user's desktop would see it.
import { spawn, spawnSync, execFileSync } from "../programs.mjs";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import webdriver from "selenium-webdriver";
export { task } from "../fixtures.mjs";

/** A state document holding `tasks`, unpinned, with nothing completed yet. */
export function stateWith(tasks, score = 0) {
  return {
    score,
    tasks,
    stats: { totalCompleted: 0, todayCompleted: 0, lastCompletionDate: "2024-05-01" },
    meta: { lastSavedAt: "2024-05-01T09:00:00+00:00", appVersion: "1.0.0" },
    preferences: { alwaysOnTop: false },
  };
}

const root = path.resolve(import.meta.dirname, "../..");
export const binary = process.env.QUORVELLE_E2E_BINARY ?? path.join(root, "build/quorvelle-e2e");
export const shippedBinary = process.env.QUORVELLE_BINARY ?? path.join(root, "build/quorvelle");

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** `promise`, or a rejection saying what didn't come after `ms`. */
export function withTimeout(promise, ms, what = "WebDriver session") {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no ${what} after ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// Ends a driver and the program it started, which may have outlived its
// session: left behind, it would hold the driver's output pipes, and with
// them this test file, open.
export function endDriver(driverProcess) {
  try {
    execFileSync("pkill", ["-P", String(driverProcess.pid)]);
  } catch {
    // nothing left to end
  }
  driverProcess.kill();
}

// The driver may still be starting: connection refusals are retried briefly.
export async function openSession(port, program = binary) {
  for (let attempt = 0; ; attempt++) {
    try {
      return await new webdriver.Builder()
        .usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities({
          browserName: "quorvelle",
          "webkitgtk:browserOptions": { binary: program, args: [] },
        })
        .build();
    } catch (error) {
      if (attempt >= 50 || !/ECONNREFUSED/.test(String(error))) throw error;
      await sleep(100);
    }
  }
}

/**
 * Starts the program with a fresh home directory and a WebDriver session on
 * its page. `home` may be given to start on prepared files, `env` adds to
 * the program's environment.
 */
export async function startProgram({ home, env = {} } = {}) {
  const homeDir = home ?? mkdtempSync(path.join(tmpdir(), "quorvelle-e2e-"));
  let output = "";
  let driverProcess;
  let driver;
  // A session that doesn't come up in time (a slow start on a loaded
  // machine) is retried with a fresh driver rather than waited on forever.
  for (let attempt = 1; !driver; attempt++) {
    const port = await freePort();
    driverProcess = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
      env: { ...process.env, HOME: homeDir, XDG_DATA_HOME: "", ...env },
      stdio: ["ignore", "pipe", "pipe"],
    });
    driverProcess.stdout.on("data", (chunk) => (output += chunk));
    driverProcess.stderr.on("data", (chunk) => (output += chunk));
    try {
      driver = await withTimeout(openSession(port), 30000);
    } catch (error) {
      endDriver(driverProcess);
      if (attempt >= 3) throw error;
    }
  }
  await driver.wait(
    () =>
      driver
        .executeScript(
          "return location.href === 'quorvelle://app/index.html' && document.readyState === 'complete'",
        )
        .catch(() => false),
    10000,
  );

  return {
    driver,
    home: homeDir,
    /** Everything the program wrote to stdout and stderr so far. */
    output: () => output,
    /** Runs `body` (a function of the page) and awaits its promise. */
    async inPage(body, ...args) {
      const answer = await driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         Promise.resolve((${body})(...Array.from(arguments).slice(0, -1)))
           .then((value) => done({ ok: value === undefined ? null : value }),
                 (error) => done({ error: typeof error === "string" ? error : String(error) }));`,
        ...args,
      );
      return answer;
    },
    invoke(command, args = {}) {
      return this.inPage((command, args) => window.__QUORVELLE__.invoke(command, args), command, args);
    },
    operate(operation, args = {}) {
      return this.inPage((operation, args) => window.__QUORVELLE__.window(operation, args), operation, args);
    },
    /** Whether the program has ended (its driver ends with it). */
    async hasEnded() {
      const clients = execFileSync("xprop", ["-root", "_NET_CLIENT_LIST"], { encoding: "utf8" });
      return !/0x[0-9a-f]+/.test(clients);
    },
    async stop() {
      // A driver whose program has already ended may never answer.
      await withTimeout(driver.quit(), 10000, "answer to quit").catch(() => {});
      endDriver(driverProcess);
      if (!home) rmSync(homeDir, { recursive: true, force: true });
    },
  };
}

/** The program's top-level X window id: the one client the window manager has. */
export function windowId() {
  const list = execFileSync("xprop", ["-root", "_NET_CLIENT_LIST"], { encoding: "utf8" });
  // A test's panel (a dock) is managed too: it is not the window.
  const ids = (list.match(/0x[0-9a-f]+/g) ?? []).filter(
    (id) =>
      !execFileSync("xprop", ["-id", id, "_NET_WM_WINDOW_TYPE"], { encoding: "utf8" }).includes(
        "_NET_WM_WINDOW_TYPE_DOCK",
      ),
  );
  if (ids.length !== 1) throw new Error(`expected one managed window, found: ${list}`);
  return ids[0];
}

/** Position and size as the X server reports them. */
export function geometry() {
  const info = execFileSync("xwininfo", ["-id", windowId()], { encoding: "utf8" });
  const read = (label) => Number(info.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1]);
  return {
    x: read("Absolute upper-left X"),
    y: read("Absolute upper-left Y"),
    width: read("Width"),
    height: read("Height"),
  };
}

export function xprop(property) {
  return execFileSync("xprop", ["-id", windowId(), property], { encoding: "utf8" });
}

export function isPinned() {
  return xprop("_NET_WM_STATE").includes("_NET_WM_STATE_ABOVE");
}

/** Waits until `check` returns a truthy value, or fails after `ms`. */
export async function eventually(check, ms = 5000) {
  const deadline = Date.now() + ms;
  for (;;) {
    let value;
    let failure;
    try {
      value = await check();
    } catch (error) {
      failure = error;
    }
    if (value) return value;
    if (Date.now() > deadline) throw failure ?? new Error(`timed out waiting for ${check}`);
    await sleep(50);
  }
}

/**
 * A fresh home directory whose state file holds `state` (a record, or the
 * file's bytes as they are).
 */
export function prepareHome(state) {
  const home = mkdtempSync(path.join(tmpdir(), "quorvelle-e2e-"));
  const directory = path.join(home, ".local/share/quorvelle");
  mkdirSync(directory, { recursive: true });
  const stateFile = path.join(directory, "state.json");
  writeFileSync(stateFile, Buffer.isBuffer(state) ? state : JSON.stringify(state));
  return { home, directory, stateFile };
}

/**
 * A private session bus for one test, with, on request, the stand-in
 * notification service and a PulseAudio server whose only sink is silent.
 * `env` is what the program and its command line need to use them.
 */
export async function privateSession(t, { notifications = false, sound = false } = {}) {
  const directory = mkdtempSync(path.join(tmpdir(), "quorvelle-session-"));
  const bus = execFileSync("dbus-daemon", ["--session", "--print-address", "--fork", "--print-pid"], {
    encoding: "utf8",
  });
  const [address, busPid] = bus.trim().split("\n");
  const children = [];
  const env = { DBUS_SESSION_BUS_ADDRESS: address };
  t.after(() => {
    for (const child of children) child.kill();
    process.kill(Number(busPid));
    rmSync(directory, { recursive: true, force: true });
  });
  const recordFile = path.join(directory, "notifications.jsonl");
  let soundEvents = "";
  const records = () => {
    try {
      return readFileSync(recordFile, "utf8")
        .split("\n")
        .filter(Boolean)
        .map((line) => JSON.parse(line));
    } catch {
      return [];
    }
  };
  if (notifications) {
    children.push(
      spawn(path.join(import.meta.dirname, "support/fake_notifications.py"), [recordFile], {
        env: { ...process.env, ...env },
        stdio: "ignore",
      }),
    );
    await eventually(() => records().some((record) => record.method === "ready"), 10000);
  }
  if (sound) {
    const socket = path.join(directory, "pulse-native");
    const pulse = { ...process.env, ...env, HOME: directory, XDG_RUNTIME_DIR: directory };
    children.push(
      spawn(
        "pulseaudio",
        [
          "-n",
          "--daemonize=no",
          "--exit-idle-time=-1",
          "--use-pid-file=no",
          "--load=module-null-sink",
          `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`,
        ],
        { env: pulse, stdio: "ignore" },
      ),
    );
    env.PULSE_SERVER = `unix:${socket}`;
    await eventually(() => {
      try {
        execFileSync("pactl", ["info"], {
          env: { ...pulse, PULSE_SERVER: env.PULSE_SERVER },
          stdio: "ignore",
        });
        return true;
      } catch {
        return false;
      }
    }, 10000);
    const watcher = spawn("pactl", ["subscribe"], { env: { ...pulse, PULSE_SERVER: env.PULSE_SERVER } });
    watcher.stdout.on("data", (chunk) => (soundEvents += chunk));
    children.push(watcher);
  }
  return {
    env,
    /** The Notify calls the stand-in service received, in order. */
    notifications: () => records().filter((record) => record.method === "Notify"),
    /** The ids of the notifications the program took away (CloseNotification), in order. */
    closed: () =>
      records()
        .filter((record) => record.method === "CloseNotification")
        .map((record) => record.id),
    /** As if the user pressed the button labelled `label` on notification `notification`. */
    press(notification, label) {
      const key = notification.actions[notification.actions.indexOf(label) - 1];
      execFileSync(
        "gdbus",
        [
          "call",
          "--session",
          "--dest",
          "org.freedesktop.Notifications",
          "--object-path",
          "/org/freedesktop/Notifications",
          "--method",
          "org.quorvelle.Test.InvokeAction",
          String(notification.id),
          key,
        ],
        { env: { ...process.env, ...env } },
      );
    },
    /** How many playback streams the sound server has opened. */
    streamsPlayed() {
      return (soundEvents.match(/'new' on sink-input/g) ?? []).length;
    },
  };
}

/** Runs the shipped program with `args` and `env` as a user's shell would; its code and output. */
export function runShipped(env, args, input = "") {
  const run = spawnSync(shippedBinary, args, { env, input, encoding: "utf8", timeout: 60000 });
  return { code: run.status, out: run.stdout, err: run.stderr };
}

/** Whether process `pid` still runs: a killed copy nobody has reaped yet (a zombie) has ended. */
export function alive(pid) {
  try {
    return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
  } catch {
    return false;
  }
}

/** The process holding the data directory's lock (the running copy), or null. */
export function lockHolder(directory) {
  const inode = statSync(path.join(directory, "quorvelle.lock")).ino;
  for (const line of readFileSync("/proc/locks", "utf8").split("\n")) {
    const fields = line.trim().split(/\s+/);
    if (fields[1] === "FLOCK" && fields[5]?.endsWith(`:${inode}`)) return Number(fields[4]);
  }
  return null;
}
