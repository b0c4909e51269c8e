// The settings' sync line in real Chromium: off, then a folder another
// machine writes to, in English, German and Arabic; the section fits at
// 400x600 and in focus mode's 340x240, and a chosen folder is saved.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { chromiumSession, stateWith, task } from "./harness.mjs";

const chromium = chromiumSession();
const shots = process.env.QUORVELLE_SHOTS;

const OTHER = "laptop0000000000";
const record = (seq, ms, body) =>
  JSON.stringify({
    device: OTHER,
    seq,
    stamp: `${String(ms).padStart(15, "0")}-000000-${OTHER}`,
    kind: "change",
    body,
  }) + "\n";

function readingWith(nowMs) {
  const log = record(1, nowMs - 3 * 60_000, {
    type: "addTasks",
    tasks: [{ id: "from-laptop", title: "From the laptop", seconds: 600 }],
  });
  return {
    device: { id: "thisdevice000000", name: "desk" },
    folder: "/home/u/Sync/Quorvelle",
    folderShown: "~/Sync/Quorvelle",
    problem: null,
    own: [],
    files: [
      { path: `devices/${OTHER}/log-1.jsonl`, size: log.length, text: log },
      { path: `devices/${OTHER}/device.json`, size: 18, text: '{"name":"laptop"}\n' },
    ],
    present: [`devices/${OTHER}/log-1.jsonl`, `devices/${OTHER}/device.json`],
    damaged: [],
  };
}

async function openSettings(page) {
  await page.click(".title-bar__window-buttons button:nth-child(2)");
  await page.waitForSelector(".settings__sync");
}

const SECTION_FITS = () => {
  const section = document.querySelector(".settings__sync");
  const dialog = document.querySelector(".settings");
  section.scrollIntoView();
  const box = section.getBoundingClientRect();
  const buttons = [...section.querySelectorAll("button")];
  return {
    inside: box.left >= 0 && box.right <= innerWidth + 0.5,
    dialogScrolls:
      dialog.scrollHeight <= dialog.clientHeight + 1 || getComputedStyle(dialog).overflowY !== "visible",
    cut: buttons.filter((b) => b.scrollWidth > b.clientWidth + 1).map((b) => b.textContent),
  };
};

for (const [language, off, on] of [
  [
    "en_US.UTF-8",
    "Off. Choose a folder that Syncthing or another sync tool shares between your machines.",
    "Sync folder ~/Sync/Quorvelle: 1 other device, last change from laptop 3 min ago",
  ],
  [
    "de_DE.UTF-8",
    /^Aus\. Wählen Sie einen Ordner/,
    /^Sync-Ordner ~\/Sync\/Quorvelle: 1 anderes Gerät, letzte Änderung von laptop vor 3 Min\.$/,
  ],
  [
    "ar_EG.UTF-8",
    /^متوقفة\./,
    /^مجلد المزامنة ~\/Sync\/Quorvelle: جهاز آخر واحد، آخر تغيير من laptop قبل 3 دقائق$/,
  ],
]) {
  test(`${language}: the sync line, off and then with another machine's change`, async () => {
    const page = await chromium.openIn(
      language,
      stateWith([task("a", "Write the report", { timeAssignedSeconds: 600 })]),
    );
    await openSettings(page);
    // Without the isolates that keep a folder's or machine's name apart from right-to-left text.
    const line = () => page.$eval(".settings__sync p", (p) => p.textContent.replace(/[\u2068\u2069]/g, ""));
    if (typeof off === "string") assert.equal(await line(), off);
    else assert.match(await line(), off);
    assert.deepEqual((await page.evaluate(SECTION_FITS)).cut, []);
    if (shots) {
      mkdirSync(shots, { recursive: true });
      await page.screenshot({ path: path.join(shots, `settings-sync-off-${language.slice(0, 2)}.png`) });
    }

    // The user chooses a folder; another machine has written there.
    const now = await page.evaluate(() => Date.now());
    await page.evaluate(
      ([reading]) => {
        window.__chosenFolder = reading.folder;
        window.__syncReading = reading;
      },
      [readingWith(now)],
    );
    await page.click(".settings__sync-buttons button");
    await page.evaluate(() => window.__emit("sync-folder-changed", null));
    await page.waitForFunction(() =>
      document.querySelector(".settings__sync p").textContent.includes("~/Sync"),
    );
    if (typeof on === "string") assert.equal(await line(), on);
    else assert.match(await line(), on);
    assert.equal(await page.evaluate(() => window.__settings.syncFolder), "/home/u/Sync/Quorvelle");
    assert.deepEqual(await page.evaluate(SECTION_FITS), { inside: true, dialogScrolls: true, cut: [] });
    if (shots)
      await page.screenshot({ path: path.join(shots, `settings-sync-on-${language.slice(0, 2)}.png`) });
    // The other machine's task is in the queue.
    await page.click(".settings .dialog-primary");
    await page.waitForFunction(() => document.body.textContent.includes("From the laptop"));
    await page.close();
  });
}

test("in a 340x240 window the sync section scrolls into view inside the settings", async () => {
  const page = await chromium.openIn("de_DE.UTF-8", stateWith([]), { width: 340, height: 240 });
  await openSettings(page);
  assert.deepEqual(await page.evaluate(SECTION_FITS), { inside: true, dialogScrolls: true, cut: [] });
  if (shots) await page.screenshot({ path: path.join(shots, "settings-sync-340x240-de.png") });
  await page.close();
});

for (const [language, waiting] of [
  [
    "en_US.UTF-8",
    "Waiting for the earlier changes of laptop: the tasks here stay as they are until those arrive.",
  ],
  ["de_DE.UTF-8", /^Warte auf die früheren Änderungen von laptop: /],
  ["ar_EG.UTF-8", /^في انتظار التغييرات السابقة من laptop: /],
]) {
  test(`${language}: another machine's first records not there yet: the queue waits and says so`, async () => {
    const page = await chromium.openIn(
      language,
      stateWith([task("a", "Write the report", { timeAssignedSeconds: 600 })]),
    );
    await openSettings(page);
    const now = await page.evaluate(() => Date.now());
    // Its records from the fifth on, and no snapshot standing for the first four.
    const log = record(5, now - 60_000, {
      type: "addTasks",
      tasks: [{ id: "from-laptop", title: "From the laptop", seconds: 600 }],
    });
    const reading = readingWith(now);
    reading.files[0] = { path: `devices/${OTHER}/log-1.jsonl`, size: log.length, text: log };
    await page.evaluate(
      ([r]) => {
        window.__chosenFolder = r.folder;
        window.__syncReading = r;
      },
      [reading],
    );
    await page.click(".settings__sync-buttons button");
    await page.evaluate(() => window.__emit("sync-folder-changed", null));
    const said = await page.waitForFunction(() =>
      [...document.querySelectorAll(".settings__sync p")]
        .map((p) => p.textContent.replace(/[\u2068\u2069]/g, ""))
        .find((text) => text.includes("laptop") && !text.includes("~/Sync")),
    );
    const text = await said.jsonValue();
    if (typeof waiting === "string") assert.equal(text, waiting);
    else assert.match(text, waiting);
    assert.deepEqual(await page.evaluate(SECTION_FITS), { inside: true, dialogScrolls: true, cut: [] });
    if (shots)
      await page.screenshot({ path: path.join(shots, `settings-sync-waiting-${language.slice(0, 2)}.png`) });
    await page.click(".settings .dialog-primary");
    assert.equal(await page.evaluate(() => document.body.textContent.includes("From the laptop")), false);
    assert.ok(await page.evaluate(() => document.body.textContent.includes("Write the report")));
    await page.close();
  });
}
