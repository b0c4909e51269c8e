// The built page in Debian's Chromium with a fake host injected before any
// page script runs. The fake keeps the state it is given and records saves.
import { createReadStream, existsSync, readFileSync, statSync } from "node:fs";
import { createServer } from "node:http";
import path from "node:path";
import { after, before } from "node:test";
import { chromium } from "playwright-core";
import { resolveProgram } from "../programs.mjs";
export { task } from "../fixtures.mjs";

const root = path.resolve(import.meta.dirname, "../..");
// What the fake host knows: the contract's commands, operations and settings.
const contract = JSON.parse(readFileSync(path.join(root, "src/contract/contract.json"), "utf8"));
const known = {
  commands: Object.keys(contract.commands),
  operations: Object.keys(contract.windowOperations),
  settings: Object.fromEntries(Object.entries(contract.settings).map(([key, s]) => [key, s.default])),
};
const dist = path.join(root, "dist");
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml" };

/** Serves dist/ on a free loopback port. */
export function servePage() {
  const server = createServer((request, response) => {
    const url = new URL(request.url ?? "/", "http://localhost");
    const file = path.join(dist, url.pathname === "/" ? "index.html" : path.normalize(url.pathname));
    if (!file.startsWith(dist) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": TYPES[path.extname(file)] ?? "application/octet-stream" });
    createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() });
    });
  });
}

export function launchChromium() {
  return chromium.launch({
    executablePath: resolveProgram("chromium"),
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

// Runs in the page before its scripts: the host bridge, with `state` loaded;
// like the host, it refuses what the contract doesn't name.
function installFakeHost({ state, known }) {
  const saves = [];
  const operations = [];
  window.__saves = saves;
  window.__settings = structuredClone(known.settings);
  window.__operations = operations;
  window.__QUORVELLE__ = {
    invoke(command, args) {
      if (!known.commands.includes(command)) return Promise.reject(`command ${command} not found`);
      if (command === "load_state") return Promise.resolve(structuredClone(state));
      if (command === "save_state") {
        saves.push(structuredClone(args.state));
        return Promise.resolve(args.state);
      }
      if (command === "load_settings") return Promise.resolve(structuredClone(window.__settings));
      if (command === "save_settings") {
        window.__settings = structuredClone(args.settings);
        return Promise.resolve(args.settings);
      }
      if (command === "load_history") return Promise.resolve({ events: window.__history ?? [], skipped: 0 });
      // A test sets window.__syncReading to what the host read of the sync folder.
      if (command === "read_sync")
        return Promise.resolve(
          window.__syncReading ?? {
            device: { id: "thisdevice000000", name: "this" },
            folder: "",
            folderShown: "",
            problem: null,
            own: [],
            files: [],
            present: [],
            damaged: [],
          },
        );
      if (command === "append_sync") return Promise.resolve({ mirrored: true, problem: null });
      if (command === "choose_sync_folder") return Promise.resolve(window.__chosenFolder ?? null);
      // A test sets window.__languages to the desktop's, most wanted first.
      if (command === "desktop_languages") return Promise.resolve(window.__languages ?? ["en_US.UTF-8"]);
      return Promise.resolve(null);
    },
    window(operation) {
      if (!known.operations.includes(operation)) return Promise.reject(`window.${operation} not allowed`);
      operations.push(operation);
      if (operation === "is_maximized") return Promise.resolve(false);
      // A test sets window.__canKeepOnTop = false for a desktop without it.
      if (operation === "can_keep_on_top") return Promise.resolve(window.__canKeepOnTop ?? true);
      return Promise.resolve(null);
    },
    listen(event, handler) {
      listeners.set(event, handler);
      return () => listeners.delete(event);
    },
  };
  // What the host would send: window.__emit("away", {...}).
  const listeners = new Map();
  window.__emit = (event, payload) => listeners.get(event)?.({ event, payload });
}

/**
 * A page of `size` showing `state`, hydrated; with `clock`, on Playwright's
 * clock from that time, which the test moves on; with `languages`, on a
 * desktop that names those; with `history`, those History events stored.
 */
export async function openPage(
  browser,
  url,
  state,
  size = { width: 400, height: 600 },
  clock = null,
  languages = null,
  history = null,
) {
  const page = await browser.newPage({ viewport: size });
  if (clock !== null) await page.clock.install({ time: clock });
  await page.addInitScript(installFakeHost, { state, known });
  if (history !== null) {
    await page.addInitScript((events) => {
      window.__history = events;
    }, history);
  }
  if (languages !== null) {
    await page.addInitScript((names) => {
      window.__languages = names;
    }, languages);
  }
  await page.goto(url);
  await page.waitForSelector(".main-frame");
  return page;
}

export function stateWith(tasks, fields = {}) {
  return {
    score: 5,
    tasks,
    stats: { totalCompleted: 3, todayCompleted: 1, lastCompletionDate: "2024-05-01" },
    meta: { lastSavedAt: "2024-05-01T09:00:00.000Z", appVersion: "1.0.0" },
    preferences: { alwaysOnTop: true },
    ...fields,
  };
}

const AXE = path.join(root, "node_modules/axe-core/axe.min.js");

/**
 * axe-core's serious and critical findings on the page as it is now, one
 * line each ("color-contrast: .task-row__title — …"); empty when none.
 */
export async function accessibilityProblems(page) {
  await page.addScriptTag({ path: AXE });
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ["violations"] });
    return result.violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .flatMap((v) =>
        v.nodes.map((n) => `${v.id}: ${n.target.join(" ")} — ${n.failureSummary.split("\n")[1] ?? ""}`),
      );
  });
  return violations;
}

/**
 * Chromium and the page's server for the tests of one file, started before
 * them and ended after; `open(state, size)` opens the page in it.
 */
export function chromiumSession() {
  const session = {
    open: (state, size, clock) => openPage(session.browser, session.server.url, state, size, clock),
    /** The page on a desktop whose language is `language` ("de_DE.UTF-8"; "en_XA", the pseudo-language). */
    openIn: (language, state, size, history = null) =>
      openPage(session.browser, session.server.url, state, size, null, [language], history),
  };
  before(async () => {
    session.server = await servePage();
    session.browser = await launchChromium();
  });
  after(async () => {
    await session.browser?.close();
    session.server?.close();
  });
  return session;
}
