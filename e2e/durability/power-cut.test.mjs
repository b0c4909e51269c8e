// The real program on a file system that forgets what wasn't flushed when
// the power goes (tests/power_cut/forgetful_fs.cpp): commands come in from
// the command line (adds, a large import, completions, pauses), the power
// goes right after a random change on disk (the program killed, then the
// file system unmounted, dropping unflushed data, names, or a rename, as a
// disk may),
// and what is left is checked before the program starts on it again:
// every change whose command answered is in state.json; History holds only
// whole lines, none for a change the state lacks, and every acknowledged
// completion; the program starts and shows the tasks that were there.
// QUORVELLE_POWER_CUTS sets how many cuts (`make crashtest` runs many).
import assert from "node:assert/strict";
import { accessSync, constants, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { alive, eventually, lockHolder, privateSession, shippedBinary } from "../desktop/harness.mjs";
import { spawn, spawnSync } from "../programs.mjs";

const cuts = Number(process.env.QUORVELLE_POWER_CUTS ?? 3);
const forgetfulFs = process.env.QUORVELLE_FORGETFUL_FS ?? path.resolve("build/tests/quorvelle_forgetful_fs");

function quorvelle(env, args, input) {
  return new Promise((resolve) => {
    const run = spawn(shippedBinary, args, { env, stdio: [input ? "pipe" : "ignore", "pipe", "pipe"] });
    let out = "";
    run.stdout.on("data", (chunk) => (out += chunk));
    if (input) run.stdin.end(input);
    run.on("close", (code) => resolve({ code, out }));
  });
}

/** The file system over `backing` at `mount`; resolves once mounted. */
async function mount(backing, mountPoint, cutFile) {
  const daemon = spawn(forgetfulFs, [backing, mountPoint, cutFile], { stdio: ["ignore", "ignore", "pipe"] });
  let said = "";
  daemon.stderr.on("data", (chunk) => (said += chunk));
  const ended = new Promise((resolve) => daemon.on("close", resolve));
  await eventually(() => spawnSync("mountpoint", ["-q", mountPoint]).status === 0, 10000);
  return { ended, said: () => said };
}

/** Cuts the power: whatever runs on it is gone, then what wasn't flushed. */
async function cutPower(mounted, mountPoint, holder) {
  if (holder && alive(holder)) process.kill(holder, "SIGKILL");
  await eventually(() => !holder || !alive(holder), 5000);
  await eventually(() => spawnSync("fusermount3", ["-u", mountPoint]).status === 0, 10000);
  await mounted.ended;
  return mounted.said().trim();
}

/** The kind of cut the file system's line names, for the figures. */
function cutKind(said) {
  const line = said.split("\n").find((l) => l.startsWith("power cut: ")) ?? said;
  const prefix = /the first (\d+) of (\d+) unflushed/.exec(line);
  if (/nothing was left unflushed/.test(line)) return "nothing was left unflushed";
  if (/torn/.test(line)) return "a write torn";
  if (/rename\) undone/.test(line)) return "a rename undone";
  if (!prefix) return line;
  if (prefix[1] === "0") return "every unflushed operation lost";
  return prefix[1] === prefix[2] ? "every unflushed operation written" : "some unflushed operations lost";
}

/**
 * What the program would load from `directory`: state.json, or its backup
 * when that is damaged (counted in `fallbacks`); null when there is none.
 */
function storedState(directory, fallbacks) {
  let text = null;
  try {
    text = readFileSync(path.join(directory, "state.json"), "utf8");
    return JSON.parse(text);
  } catch (error) {
    if (text === null) return null; // no state.json: the program starts empty
    fallbacks.count++;
    return JSON.parse(readFileSync(path.join(directory, "state.json.bak"), "utf8"));
  }
}

/** Whether this user may mount a FUSE file system (root may; others need /dev/fuse opened up). */
function fuseUsable() {
  try {
    accessSync("/dev/fuse", constants.R_OK | constants.W_OK);
    return true;
  } catch {
    return false;
  }
}

test(
  `every acknowledged command survives ${cuts} power cuts`,
  { timeout: 60000 + cuts * 30000, skip: !fuseUsable() && "this user can't open /dev/fuse" },
  async (t) => {
    const session = await privateSession(t);
    const work = mkdtempSync(path.join(tmpdir(), "quorvelle-power-"));
    t.after(() => {
      spawnSync("fusermount3", ["-u", path.join(work, "mount")]);
      rmSync(work, { recursive: true, force: true });
    });
    const backing = path.join(work, "disk");
    const mountPoint = path.join(work, "mount");
    const cutFile = path.join(work, "cut");
    for (const made of [backing, mountPoint, path.join(work, "home")]) mkdirSync(made);
    const env = {
      ...process.env,
      HOME: path.join(work, "home"),
      XDG_DATA_HOME: path.join(mountPoint, "data"),
      XDG_CONFIG_HOME: path.join(mountPoint, "config"),
      ...session.env,
    };
    const directory = path.join(mountPoint, "data/quorvelle");
    const onDisk = path.join(backing, "data/quorvelle");
    const added = [];
    const completed = [];
    const kinds = new Map();
    let acknowledged = 0;
    let unfinishedLines = 0;
    const fallbacks = { count: 0 };

    for (let round = 0; round < cuts; round++) {
      // The power goes right after a random one of the next changes on disk.
      const lastChange = 3 + Math.floor(Math.random() * 250);
      writeFileSync(cutFile, `random ${Math.floor(Math.random() * 2 ** 31)} ${lastChange}\n`);
      const mounted = await mount(backing, mountPoint, cutFile);
      for (let n = 0; n < 80 && !mounted.said().includes("the power went"); n++) {
        const title = `Task ${round}.${n}`;
        const large = n % 10 === 3;
        const lines = large ? Array.from({ length: 300 }, (_, i) => `${title}.${i} [10:00]`) : null;
        const args =
          n % 4 === 2
            ? ["complete"]
            : n % 4 === 3 && !large
              ? ["pause"]
              : ["add", large ? "-" : `${title} [30:00]`];
        const { code, out } = await quorvelle(env, args, lines?.join("\n"));
        // An answer once the power went is one no one could have seen: a
        // real cut takes the program with it (here it runs on, on a disk
        // that fails every change).
        await sleep(20);
        if (code !== 0 || mounted.said().includes("the power went")) continue;
        acknowledged++;
        if (args[0] === "complete") completed.push(out.replace(/^Completed: /, "").trim());
        else if (args[0] === "add")
          added.push(...(lines ?? [title]).map((line) => line.replace(/ \[.*$/, "")));
      }
      let holder = null;
      try {
        holder = lockHolder(directory);
      } catch {}
      const how = await cutPower(mounted, mountPoint, holder);
      const kind = cutKind(how);
      kinds.set(kind, (kinds.get(kind) ?? 0) + 1);

      // What the disk holds now, read as the program will read it.
      const state = storedState(onDisk, fallbacks);
      assert.ok(state || added.length === 0, `the tasks are gone after: ${how}`);
      const titles = new Set((state?.tasks ?? []).map((task) => task.title));
      assert.deepEqual(
        added.filter((title) => !titles.has(title)),
        [],
        `acknowledged adds lost after: ${how}`,
      );
      const done = (state?.tasks ?? []).filter((task) => task.status === "completed");
      const doneTitles = new Set(done.map((task) => task.title));
      assert.deepEqual(
        completed.filter((title) => !doneTitles.has(title)),
        [],
        `completions lost after: ${how}`,
      );
      let text = "";
      try {
        text = readFileSync(path.join(onDisk, "history.jsonl"), "utf8");
      } catch {}
      // A last line without its newline is an append the cut interrupted
      // (never acknowledged): the next append cuts it off. Any other broken
      // or glued line throws here.
      const whole = text.endsWith("\n") ? text : text.slice(0, text.lastIndexOf("\n") + 1);
      if (whole !== text) unfinishedLines++;
      const history = whole
        .split("\n")
        .filter(Boolean)
        .map((line) => JSON.parse(line));
      const doneIds = new Set(done.map((task) => task.id));
      const completions = history.filter((event) => event.kind === "completed");
      assert.deepEqual(
        completions.filter((event) => !doneIds.has(event.taskId)).map((event) => event.title),
        [],
        `History records a completion the state lacks after: ${how}`,
      );
      const recorded = new Set(completions.map((event) => event.title));
      assert.deepEqual(
        completed.filter((title) => !recorded.has(title)),
        [],
        `History lost a completion after: ${how}`,
      );
    }

    // The program starts on what the last cut left and shows its tasks.
    writeFileSync(cutFile, "none\n");
    const mounted = await mount(backing, mountPoint, cutFile);
    const state = storedState(onDisk, fallbacks);
    const open = (state?.tasks ?? []).filter(
      (task) => task.status !== "completed" && task.status !== "struck",
    );
    spawn(path.join(path.dirname(shippedBinary), "quorvelle-app"), [], { env, stdio: "ignore" });
    const status = await eventually(async () => {
      const { code, out } = await quorvelle(env, ["status", "--json"]);
      return code === 0 && JSON.parse(out);
    }, 30000);
    assert.equal(status.tasksLeft, open.length);
    await cutPower(mounted, mountPoint, lockHolder(directory));
    console.log(
      `power cuts: ${cuts} cuts, ${acknowledged} commands acknowledged (${added.length} tasks added, ` +
        `${completed.length} completed), 0 lost; state.json failed to load ${fallbacks.count} times, ` +
        `its backup loading each time; ${unfinishedLines} History lines left unfinished by a cut, ` +
        `each cut off by the next append; the cuts: ${[...kinds].map(([how, count]) => `${count}× ${how}`).join("; ")}`,
    );
  },
);
