// The real program's window and bridge under Xvfb with openbox, 1440x900.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "../programs.mjs";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import {
  endDriver,
  eventually,
  freePort,
  geometry,
  isPinned,
  openSession,
  shippedBinary,
  startProgram,
  withTimeout,
  xprop,
} from "./harness.mjs";

const CONSTRAINTS = "Window constraints removed - window can be resized freely";
let app;

before(async () => {
  app = await startProgram();
});
after(async () => {
  await app?.stop();
});

test("a fresh start opens 400x600, centred, pinned and without decorations", async () => {
  const window = await eventually(() => {
    const g = geometry();
    return g.width === 400 && g.height === 600 ? g : null;
  });
  assert.deepEqual(window, { x: 520, y: 150, width: 400, height: 600 });
  assert.ok(isPinned());
  assert.match(xprop("_NET_FRAME_EXTENTS"), /= 0, 0, 0, 0/);
  const output = app.output();
  assert.ok(
    output.indexOf(CONSTRAINTS) <
      output.indexOf("Window initialized with pure transparency (no vibrancy material)"),
  );
  assert.match(output, /Quorvelle host back end initialised/);
  // Every setting the start makes is taken: GLib says nothing critical.
  assert.doesNotMatch(output, /CRITICAL|assertion .* failed/);
});

test("the user can't make the window smaller than 350x250", () => {
  assert.match(xprop("WM_NORMAL_HINTS"), /program specified minimum size: 350 by 250/);
  assert.doesNotMatch(xprop("WM_NORMAL_HINTS"), /maximum size/);
});

test("the page is the built-in one, in a secure context", async () => {
  assert.equal(await app.driver.getCurrentUrl(), "quorvelle://app/index.html");
  assert.deepEqual(await app.inPage(() => window.isSecureContext), { ok: true });
  assert.deepEqual(await app.inPage(() => typeof crypto.randomUUID()), { ok: "string" });
  const styled = await app.inPage(() =>
    [...document.styleSheets].every((sheet) => sheet.cssRules.length > 0),
  );
  assert.deepEqual(styled, { ok: true }, "every stylesheet of the page applies");
});

test("navigation away and new windows are refused", async () => {
  await app.inPage(() => {
    location.href = "https://example.com/";
  });
  // Within the page's own scheme too: a missing page would replace the view.
  await app.inPage(() => {
    location.href = "quorvelle://app/no-such-page.html";
  });
  assert.deepEqual(await app.inPage(() => window.open("quorvelle://app/index.html")), { ok: null });
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(await app.driver.getCurrentUrl(), "quorvelle://app/index.html");
  assert.equal((await app.inPage(() => document.querySelectorAll(".main-frame").length)).ok, 1);
  const missing = await app.inPage(() =>
    fetch("quorvelle://app/no-such-file.js").then(
      (response) => response.status,
      () => "refused",
    ),
  );
  assert.notDeepEqual(missing, { ok: 200 });
});

test("set_always_on_top unpins and pins, writing the constraints line", async () => {
  const before = app.output().split(CONSTRAINTS).length;
  assert.deepEqual(await app.invoke("set_always_on_top", { enabled: false }), { ok: null });
  await eventually(() => !isPinned());
  assert.deepEqual(await app.invoke("set_always_on_top", { enabled: true }), { ok: null });
  await eventually(() => isPinned());
  assert.equal(app.output().split(CONSTRAINTS).length, before + 2);
});

test("focus mode moves a pinned 340x240 card to the top-right corner, and back at the usual minimum", async () => {
  await app.invoke("set_always_on_top", { enabled: false });
  assert.deepEqual(await app.invoke("enable_focus_mode"), { ok: null });
  await eventually(() => {
    const g = geometry();
    return g.x === 1100 && g.y === 0 && g.width === 340 && g.height === 240;
  });
  assert.ok(isPinned());
  assert.match(app.output(), /Focus mode enabled\n/);

  assert.deepEqual(await app.invoke("disable_focus_mode"), { ok: null });
  await eventually(() => {
    const g = geometry();
    return g.x === 545 && g.y === 325 && g.width === 350 && g.height === 250;
  });
  assert.ok(!isPinned());
  assert.match(app.output(), new RegExp(`${CONSTRAINTS}\\nFocus mode disabled\\n`));
});

test("unknown commands, refused window operations and malformed calls are answered", async () => {
  assert.deepEqual(await app.invoke("Load_State"), { error: "command Load_State not found" });
  assert.deepEqual(await app.invoke("save_state", {}), {
    error: "invalid argument `state` for command `save_state`: state: missing required key",
  });
  for (const operation of ["set_title", "set_min_size", "set_max_size", "set_decorations"]) {
    assert.deepEqual(await app.operate(operation, { title: "x", width: 1, height: 1 }), {
      error: `window.${operation} not allowed`,
    });
  }
  assert.deepEqual(await app.operate("title"), { ok: "Quorvelle" });
  const malformed = await app.inPage(() => window.webkit.messageHandlers.quorvelle.postMessage(42));
  assert.match(JSON.stringify(malformed), /malformed page call/);
  assert.deepEqual(await app.inPage(() => window.__QUORVELLE__.invoke(42)), {
    error: "a command name must be text",
  });
  assert.deepEqual(await app.inPage(() => window.__QUORVELLE__.invoke("load_state", { big: 1n })), {
    error: "JSON.stringify cannot serialize BigInt.",
  });
  assert.deepEqual(await app.operate("set_size", { width: 20000, height: 600 }), {
    error: "window.set_size: invalid argument `width`: must be from 1 to 16384",
  });
});

test("timer-tick reaches the page about once a second", async () => {
  const payloads = await app.inPage(
    () =>
      new Promise((resolve) => {
        const seen = [];
        const stop = window.__QUORVELLE__.listen("timer-tick", (event) => seen.push(event.payload));
        setTimeout(() => {
          stop();
          resolve(seen);
        }, 3500);
      }),
  );
  const ticks = payloads.ok;
  assert.ok(ticks.length >= 3 && ticks.length <= 5, `got ${ticks.length} ticks`);
  for (let i = 1; i < ticks.length; i++) {
    assert.ok(Math.abs(ticks[i] - ticks[i - 1] - 1000) < 300, `step ${ticks[i] - ticks[i - 1]}`);
  }
});

test("a double-click on a drag region toggles maximise once, unless the page handled it", async () => {
  const doubleClick = (handled) =>
    app.inPage((handled) => {
      const region = document.createElement("div");
      region.setAttribute("data-quorvelle-drag-region", "");
      const inner = region.appendChild(document.createElement("span"));
      if (handled) region.addEventListener("dblclick", (event) => event.preventDefault());
      document.body.append(region);
      inner.dispatchEvent(
        new MouseEvent("dblclick", { bubbles: true, cancelable: true, button: 0, detail: 2 }),
      );
      region.remove();
    }, handled);
  const maximized = async () => (await app.operate("is_maximized")).ok;

  assert.equal(await maximized(), false);
  await doubleClick(false);
  await eventually(maximized);
  await doubleClick(true);
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(await maximized(), true);
  await doubleClick(false);
  await eventually(async () => !(await maximized()));
});

test("the page can end the program", async () => {
  app.operate("exit", { code: 3 }).catch(() => {});
  await eventually(() => {
    const clients = execFileSync("xprop", ["-root", "_NET_CLIENT_LIST"], { encoding: "utf8" });
    return !/0x[0-9a-f]+/.test(clients);
  });
});

test("the shipped program can't be driven", async () => {
  const port = await freePort();
  const home = mkdtempSync(path.join(tmpdir(), "quorvelle-shipped-"));
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: "" },
    stdio: "ignore",
  });
  try {
    // The driver refuses at once, or (seen now and then on a loaded
    // machine) waits on a program that never offers a session: either way
    // no session.
    await assert.rejects(
      withTimeout(openSession(port, shippedBinary), 30000),
      /Failed to match capabilities|no WebDriver session after/,
    );
  } finally {
    endDriver(driverProcess);
    rmSync(home, { recursive: true, force: true });
  }
});
