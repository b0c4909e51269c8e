// Which files in the sync folder are ours, and whose: every name is checked
// against these patterns before anything is read, so that nothing in the
// folder can name a path outside it. A sync engine's conflict copy
// ("log-1.sync-conflict-20261218-101500-ABCDEFG.jsonl") is the file it
// copies, read like it.
import { isDeviceId } from "./hlc";

export type FolderFile =
  | { device: string; kind: "log"; firstSeq: number; conflictCopy: boolean }
  | { device: string; kind: "snapshot"; stamp: string; conflictCopy: boolean }
  | { device: string; kind: "name"; conflictCopy: boolean };

const CONFLICT = String.raw`(?:\.sync-conflict-\d{8}-\d{6}-[A-Z0-9]{7})?`;
const LOG = new RegExp(String.raw`^log-([1-9]\d{0,14})(${CONFLICT})\.jsonl$`);
const SNAPSHOT = new RegExp(String.raw`^snapshot-(\d{15}-\d{6}-[a-z0-9]{16,32})(${CONFLICT})\.json$`);
const NAME = new RegExp(String.raw`^device(${CONFLICT})\.json$`);

/** `path`, relative to the folder with "/" between names, as one of our files; null for anything else. */
export function folderFile(path: string): FolderFile | null {
  const parts = path.split("/");
  if (parts.length !== 3 || parts[0] !== "devices" || !isDeviceId(parts[1]!)) return null;
  const device = parts[1]!;
  const name = parts[2]!;
  let match = LOG.exec(name);
  if (match) return { device, kind: "log", firstSeq: Number(match[1]), conflictCopy: match[2] !== "" };
  match = SNAPSHOT.exec(name);
  if (match) return { device, kind: "snapshot", stamp: match[1]!, conflictCopy: match[2] !== "" };
  match = NAME.exec(name);
  if (match) return { device, kind: "name", conflictCopy: match[1] !== "" };
  return null;
}
