// The history in the real program: one task completed by hand, one run out;
// the History view's figures, and the same events as CSV from the command
// line.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "../programs.mjs";
import { existsSync, mkdirSync, readFileSync, rmSync } from "node:fs";
import path from "node:path";
import { afterEach, test } from "node:test";
import webdriver from "selenium-webdriver";
import {
  eventually,
  prepareHome,
  shippedBinary,
  startProgram,
  task,
  windowId,
  stateWith,
} from "./harness.mjs";

const { By } = webdriver;
const SHOTS = path.resolve(import.meta.dirname, "../../build/screenshots");

let app;
let home;
afterEach(async () => {
  await app?.stop();
  app = undefined;
  if (home) rmSync(home, { recursive: true, force: true });
  home = undefined;
});

const localDate = (at) => {
  const t = new Date(at);
  const pad = (n) => String(n).padStart(2, "0");
  return [
    `${t.getFullYear()}-${pad(t.getMonth() + 1)}-${pad(t.getDate())}`,
    `${pad(t.getHours())}:${pad(t.getMinutes())}`,
  ];
};

test("a task done by hand and one run out show in History and in the CSV", async () => {
  let directory;
  ({ home, directory } = prepareHome(
    stateWith([
      task("a", 'Write the report, "final"', {
        status: "in_progress",
        timeAssignedSeconds: 600,
        remainingSeconds: 600,
      }),
      task("b", "=Read mail", { timeAssignedSeconds: 60, remainingSeconds: 2 }),
    ]),
  ));
  const log = path.join(directory, "history.jsonl");
  const lines = () =>
    existsSync(log)
      ? readFileSync(log, "utf8")
          .trim()
          .split("\n")
          .map((l) => JSON.parse(l))
      : [];
  app = await startProgram({ home });
  await eventually(async () => (await app.driver.findElements(By.css(".action--complete"))).length === 1);
  await app.driver.findElement(By.css(".action--complete")).click();
  const [done, ranOut] = await eventually(() => lines().length === 2 && lines(), 8000);
  assert.equal(done.kind, "completed");
  assert.equal(ranOut.kind, "ran_out");

  await app.driver.findElement(By.css("button[aria-label='History']")).click();
  const figures = await eventually(async () => {
    const items = await app.driver.findElements(By.css(".history__figure"));
    if (items.length !== 6) return false;
    return Promise.all(items.map((item) => item.getAttribute("textContent")));
  });
  assert.deepEqual(figures, ["Done1", "Ran out1", "Budgeted11m", "Used1m", "Overrun0m", "Score+3"]);
  const finished = await app.driver.findElements(By.css(".history__task"));
  assert.equal(finished.length, 2);
  assert.match(await finished[0].getAttribute("textContent"), /^=Read mail1m → 1m \(ran out\)$/);
  mkdirSync(SHOTS, { recursive: true });
  execFileSync("import", ["-window", windowId(), path.join(SHOTS, "history-400x600.png")]);
  // In the 340x240 card the view scrolls inside itself; Done stays reachable.
  await app.operate("set_size", { width: 340, height: 240 });
  await eventually(async () => (await app.operate("inner_size")).ok.height === 240);
  const card = await app.driver.findElement(By.css(".history"));
  assert.ok(
    await app.driver.executeScript(
      "const c = arguments[0]; return c.scrollHeight > c.clientHeight && getComputedStyle(c).overflowY === 'auto';",
      card,
    ),
  );
  await new Promise((resolve) => setTimeout(resolve, 300));
  execFileSync("import", ["-window", windowId(), path.join(SHOTS, "history-340x240.png")]);

  const csv = spawnSync(shippedBinary, ["history", "--csv"], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: "" },
    encoding: "utf8",
  });
  assert.equal(csv.status, 0, csv.stderr);
  const [doneDate, doneTime] = localDate(done.at);
  const [outDate, outTime] = localDate(ranOut.at);
  assert.equal(
    csv.stdout,
    "date,time,title,budget minutes,used minutes,outcome,score change,away from,away until,away cause,given back\r\n" +
      `${doneDate},${doneTime},"Write the report, ""final""",10,${done.usedSeconds >= 3 ? "0.1" : "0"},completed,2,,,,\r\n` +
      `${outDate},${outTime},'=Read mail,1,1,ran out,1,,,,\r\n`,
  );
  // The export is for machines: the same in any language.
  for (const locale of ["de_DE.UTF-8", "ar_EG.UTF-8"]) {
    const translated = spawnSync(shippedBinary, ["history", "--csv"], {
      env: { ...process.env, HOME: home, XDG_DATA_HOME: "", LANG: locale, LANGUAGE: "", LC_ALL: "" },
      encoding: "utf8",
    });
    assert.equal(translated.stdout, csv.stdout, locale);
  }
});
