// The one way the suites start programs. A program is named by its entry in
// scripts/test-programs.txt (the table that says which Debian package each
// comes from, checked by scripts/check-test-programs.sh) and found in the
// system's own directories, so nothing installed by hand elsewhere on PATH
// stands in for it. The project's own files (the built program or a copy of
// it, the stand-in services under e2e/) are named by their absolute path.
import * as child from "node:child_process";
import { accessSync, constants, readFileSync } from "node:fs";
import path from "node:path";

const root = path.resolve(import.meta.dirname, "..");
const SYSTEM_PATH = ["/usr/sbin", "/usr/bin", "/sbin", "/bin"];
// Where installed programs live, by a package or by hand.
const INSTALLED = ["/usr/", "/bin/", "/sbin/", "/lib/", "/opt/", "/snap/"];

const table = new Set(
  readFileSync(path.join(root, "scripts/test-programs.txt"), "utf8")
    .split("\n")
    .filter((line) => line.trim() && !line.startsWith("#"))
    .map((line) => line.split(/\s+/)[0]),
);

function executable(file) {
  try {
    accessSync(file, constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

/**
 * The absolute path to start for `name`: a table entry found in the
 * system's directories, or an absolute path of the project's own (or of a
 * table entry, such as /usr/bin/python3). Throws for anything else.
 */
export function resolveProgram(name) {
  // A path (build/quorvelle) is taken from the working directory, as a shell would.
  const program = name.includes("/") ? path.resolve(name) : name;
  if (path.isAbsolute(program)) {
    const installed = INSTALLED.some(
      (prefix) => program.startsWith(prefix) && !program.startsWith(root + "/"),
    );
    if (!installed || table.has(path.basename(program))) return program;
    throw new Error(`${program} is not in scripts/test-programs.txt`);
  }
  if (!table.has(program)) throw new Error(`${program} is not in scripts/test-programs.txt`);
  const found = SYSTEM_PATH.map((directory) => path.join(directory, program)).find(executable);
  if (!found) throw new Error(`${program} is not installed: run scripts/install-deps.sh test`);
  return found;
}

export const spawn = (program, ...rest) => child.spawn(resolveProgram(program), ...rest);
export const spawnSync = (program, ...rest) => child.spawnSync(resolveProgram(program), ...rest);
export const execFileSync = (program, ...rest) => child.execFileSync(resolveProgram(program), ...rest);
