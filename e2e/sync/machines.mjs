// One of the user's machines, as the sync suite sets it up: a home with its
// state, its sync folder in settings.json and its device's name.
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { prepareHome } from "../desktop/harness.mjs";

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
