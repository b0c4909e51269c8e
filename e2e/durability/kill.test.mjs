// The real program killed (SIGKILL) at random moments while commands come
// in from the command line: after every restart, each command that exited 0
// is in the state file, and History agrees with it (no task completed twice,
// every acknowledged completion recorded). QUORVELLE_KILLS sets how many
// kills (`make crashtest` runs many).
import assert from "node:assert/strict";
import { spawn } from "../programs.mjs";
import { readFileSync, rmSync } from "node:fs";
import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import {
  alive,
  eventually,
  lockHolder,
  prepareHome,
  privateSession,
  shippedBinary,
  stateWith,
} from "../desktop/harness.mjs";

const kills = Number(process.env.QUORVELLE_KILLS ?? 4);

function quorvelle(env, args) {
  return new Promise((resolve) => {
    const run = spawn(shippedBinary, args, { env, stdio: ["ignore", "pipe", "pipe"] });
    let out = "";
    run.stdout.on("data", (chunk) => (out += chunk));
    run.on("close", (code) => resolve({ code, out }));
  });
}

test(
  `every acknowledged command survives ${kills} kills of the program`,
  { timeout: 60000 + kills * 20000 },
  async (t) => {
    const session = await privateSession(t);
    const { home, directory, stateFile } = prepareHome(stateWith([]));
    t.after(() => rmSync(home, { recursive: true, force: true }));
    const env = { ...process.env, HOME: home, XDG_DATA_HOME: "", ...session.env };
    const added = [];
    const completed = [];
    let sent = 0;
    let holder = null;
    t.after(() => holder && alive(holder) && process.kill(holder, "SIGKILL"));

    for (let round = 0; round < kills; round++) {
      // The first add of a round starts the program.
      let killed = false;
      let killer;
      for (let n = 0; !killed; n++) {
        const complete = n % 3 === 2;
        const title = `Task ${round}.${n}`;
        const command = quorvelle(env, complete ? ["complete"] : ["add", `${title} [30:00]`]);
        sent++;
        if (n === 1) {
          // The copy the first add started, once it holds the lock (a slow start on a loaded machine).
          holder = await eventually(() => lockHolder(directory), 30000);
          // Somewhere in the next few seconds, whatever it is doing.
          killer = sleep(Math.random() * 4000).then(() => {
            process.kill(holder, "SIGKILL");
            killed = true;
          });
        }
        const { code, out } = await command;
        if (code !== 0) continue;
        if (complete) completed.push(out.replace(/^Completed: /, "").trim());
        else added.push(title);
      }
      await killer;
      await eventually(() => !alive(holder), 5000);
    }

    // An add that came just after the last kill started a copy again: it goes too.
    const last = lockHolder(directory);
    if (last) {
      process.kill(last, "SIGKILL");
      await eventually(() => !alive(last), 5000);
    }
    const state = JSON.parse(readFileSync(stateFile, "utf8"));
    const titles = new Set(state.tasks.map((task) => task.title));
    const missing = added.filter((title) => !titles.has(title));
    assert.deepEqual(missing, [], "acknowledged adds lost");
    const done = new Set(state.tasks.filter((task) => task.status === "completed").map((task) => task.title));
    assert.deepEqual(
      completed.filter((title) => !done.has(title)),
      [],
      "acknowledged completions lost",
    );

    let history = [];
    try {
      history = readFileSync(`${directory}/history.jsonl`, "utf8")
        .split("\n")
        .filter(Boolean)
        .map((line) => JSON.parse(line));
    } catch {}
    const completions = history.filter((event) => event.kind === "completed");
    const perTask = new Map();
    for (const event of completions) perTask.set(event.taskId, (perTask.get(event.taskId) ?? 0) + 1);
    assert.deepEqual(
      [...perTask].filter(([, count]) => count > 1),
      [],
      "a task completed twice in History",
    );
    const doneIds = new Set(state.tasks.filter((task) => task.status === "completed").map((task) => task.id));
    assert.deepEqual(
      completions.filter((event) => !doneIds.has(event.taskId)).map((event) => event.title),
      [],
      "History records a completion the state doesn't have",
    );
    const recorded = new Set(completions.map((event) => event.title));
    assert.deepEqual(
      completed.filter((title) => !recorded.has(title)),
      [],
      "acknowledged completions missing from History",
    );
    console.log(
      `kill test: ${kills} kills, ${sent} commands sent, ${added.length} adds and ${completed.length} completions acknowledged, all ${added.length + completed.length} in the file and History`,
    );
  },
);
