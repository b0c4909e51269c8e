// One of the user's machines, as the sync suite sets it up: a home with its
// state, its sync folder in settings.json and its device's name.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { prepareHome, privateSession, runShipped, startProgram } from "../desktop/harness.mjs";

export function machine(state, folder, name) {
  const made = prepareHome(state);
  const config = path.join(made.home, ".config/quorvelle");
  mkdirSync(config, { recursive: true });
  writeFileSync(path.join(config, "settings.json"), JSON.stringify({ syncFolder: folder }));
  mkdirSync(path.join(made.directory, "sync"), { recursive: true });
  const id = name.padEnd(16, "0").slice(0, 26);
  writeFileSync(path.join(made.directory, "sync/device.json"), JSON.stringify({ id, name }));
  return { ...made, id };
}

/** "Title:status" for each task, in queue order. */
export const titles = (state) => state.tasks.map((t) => `${t.title}:${t.status}`);

export const read = (file) => JSON.parse(readFileSync(file, "utf8"));

/**
 * A private session bus and a folder, and what starts a machine on it
 * (`start(home)`) and runs the shipped command there (`run(home, args)`);
 * all of it gone when `t` ends.
 */
export async function syncRig(t) {
  const session = await privateSession(t);
  const folder = mkdtempSync(path.join(tmpdir(), "quorvelle-sync-"));
  const apps = [];
  const homes = [];
  t.after(async () => {
    for (const app of apps) await app.stop();
    for (const dir of [...homes, folder]) rmSync(dir, { recursive: true, force: true });
  });
  return {
    folder,
    machine(state, name, syncFolder = folder) {
      const made = machine(state, syncFolder, name);
      homes.push(made.home);
      return made;
    },
    async start(home) {
      const app = await startProgram({ home, env: session.env });
      apps.push(app);
      return app;
    },
    run: (home, args) => runShipped({ ...process.env, HOME: home, XDG_DATA_HOME: "", ...session.env }, args),
  };
}
