// A Wayland session for the tests: a real compositor (headless sway or
// weston), its session bus and the program, all run as an unprivileged user:
// as root (CI) that is nobody, through setpriv, since sway refuses root; as
// anyone else, the user running the tests. The program is copied where that
// user can reach it.
import { execFileSync, resolveProgram, spawn } from "../programs.mjs";
import {
  chmodSync,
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

const root = path.resolve(import.meta.dirname, "../..");
export const build = process.env.QUORVELLE_BUILD_DIR ?? path.join(root, "build");
export const screenshots = path.join(build, "screenshots");
const AS_ROOT = process.getuid() === 0;
const NOBODY = 65534;

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Waits for `check` to return something truthy; `onTimeout` may save what was seen. */
export async function eventually(check, ms, what, onTimeout = () => {}) {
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
      onTimeout();
      throw new Error(`timed out waiting for ${what}`);
    }
    await sleep(200);
  }
}

/** A binary PPM (P6) as { width, height, bytes } with 3 bytes a pixel. */
export function readPpm(ppm) {
  let offset = 0;
  const fields = [];
  while (fields.length < 4) {
    while (/\s/.test(String.fromCharCode(ppm[offset]))) offset++;
    const start = offset;
    while (!/\s/.test(String.fromCharCode(ppm[offset]))) offset++;
    fields.push(ppm.subarray(start, offset).toString());
  }
  offset++;
  const [, width, height] = fields.map(Number);
  return { width, height, bytes: ppm.subarray(offset), raw: ppm };
}

/** The pixel at x, y as [r, g, b]. */
export function pixel(image, x, y) {
  const i = (y * image.width + x) * 3;
  return [image.bytes[i], image.bytes[i + 1], image.bytes[i + 2]];
}

/** How many pixels of the rectangle match. */
export function count(
  image,
  matches,
  { left = 0, top = 0, right = image.width, bottom = image.height } = {},
) {
  let found = 0;
  for (let y = top; y < bottom; y++) {
    for (let x = left; x < right; x++) {
      const i = (y * image.width + x) * 3;
      if (matches(image.bytes[i], image.bytes[i + 1], image.bytes[i + 2])) found++;
    }
  }
  return found;
}

export class UserSession {
  /** A home, a runtime directory and a copy of the program, owned by the user. */
  constructor(label) {
    this.base = mkdtempSync(path.join(tmpdir(), `quorvelle-${label}-`));
    chmodSync(this.base, 0o755);
    this.bin = path.join(this.base, "bin");
    mkdirSync(this.bin, { mode: 0o755 });
    for (const name of ["quorvelle", "quorvelle-app"]) {
      copyFileSync(path.join(build, name), path.join(this.bin, name));
      chmodSync(path.join(this.bin, name), 0o755);
    }
    this.quorvelle = path.join(this.bin, "quorvelle");
    this.home = path.join(this.base, "home");
    this.runtime = path.join(this.base, "runtime");
    this.dataDirectory = path.join(this.home, ".local/share/quorvelle");
    mkdirSync(this.dataDirectory, { recursive: true });
    mkdirSync(this.runtime, { mode: 0o700 });
    this.stateFile = path.join(this.dataDirectory, "state.json");
    this.busAddress = "";
    this.display = "wayland-1";
    this.children = [];
  }

  writeHomeFile(name, text) {
    writeFileSync(path.join(this.home, name), text);
    return path.join(this.home, name);
  }

  env(extra = {}) {
    return {
      PATH: process.env.PATH,
      HOME: this.home,
      XDG_RUNTIME_DIR: this.runtime,
      WAYLAND_DISPLAY: this.display,
      DBUS_SESSION_BUS_ADDRESS: this.busAddress,
      LANG: "C.UTF-8",
      ...extra,
    };
  }

  #asUser(command, args) {
    if (!AS_ROOT) return [command, args];
    const user = String(NOBODY);
    return [
      "setpriv",
      [`--reuid=${user}`, `--regid=${user}`, "--clear-groups", "--", resolveProgram(command), ...args],
    ];
  }

  /** Hands `file` to the session's user (a file the tests wrote as root). */
  own(...files) {
    if (AS_ROOT) execFileSync("chown", ["-R", `${NOBODY}:${NOBODY}`, ...files]);
  }

  /** Runs a command as the user, in this session; its output. */
  run(command, args, { encoding = "utf8", env = {}, timeout = 30000 } = {}) {
    const [program, argv] = this.#asUser(command, args);
    return execFileSync(program, argv, {
      env: this.env(env),
      cwd: this.home,
      encoding,
      maxBuffer: 64 << 20,
      timeout,
    });
  }

  /**
   * Starts a command as the user; its standard error is collected in
   * `.stderrText`. `talk` opens its standard input and output.
   */
  start(command, args, { env = {}, talk = false } = {}) {
    const [program, argv] = this.#asUser(command, args);
    const stdio = talk ? ["pipe", "pipe", "pipe"] : ["ignore", "ignore", "pipe"];
    const child = spawn(program, argv, { env: this.env(env), stdio, detached: true });
    child.stderrText = "";
    child.stderr.on("data", (chunk) => (child.stderrText += chunk));
    this.children.push(child);
    return child;
  }

  /**
   * Starts the compositor under its own session bus; `ready` says when it
   * answers. Its children learn the bus's address through $HOME/bus-address,
   * which the compositor's start-up writes.
   */
  async startCompositor(command, args, { env = {}, ready }) {
    this.own(this.home, this.runtime);
    this.compositor = this.start("dbus-run-session", ["--", command, ...args], {
      env: { WAYLAND_DISPLAY: "", ...env },
    });
    await eventually(
      () => ready() && existsSync(path.join(this.home, "bus-address")),
      20000,
      `${command}: ${this.compositor.stderrText}`,
    );
    this.busAddress = readFileSync(path.join(this.home, "bus-address"), "utf8").trim();
  }

  /** The compositor's output as sway draws it, through grim; `geometry` as "x,y wxh". */
  grab(geometry) {
    const args = ["-t", "ppm", ...(geometry ? ["-g", geometry] : []), "-"];
    return readPpm(this.run("grim", args, { encoding: "buffer" }));
  }

  /** Saves what was seen, to look at. */
  save(name, image) {
    mkdirSync(screenshots, { recursive: true });
    writeFileSync(path.join(screenshots, name), image.raw);
  }

  stop() {
    for (const child of this.children.reverse()) {
      try {
        process.kill(-child.pid, "SIGTERM");
      } catch {
        // already gone
      }
    }
    rmSync(this.base, { recursive: true, force: true });
  }
}
