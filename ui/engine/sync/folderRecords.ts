// Every record this device has read, by the file it came in: this device's
// own log and the folder's files, each read again only when its size
// changed. A file gone from the folder takes its records with it (its
// device compacted them into a snapshot, or the user took it away).
import { type DeviceRecord, readDeviceLog } from "./deviceLog";
import { folderFile } from "./folderNames";
import { titleText } from "../titleText";
import type { Checkpoint } from "./checkpoint";
import { emptyState } from "./replay";
import { readSnapshot } from "./snapshot";

/** One file as the host read it. */
export interface ReadFile {
  path: string;
  size: number;
  text: string;
}

// As the host names this device's own log files: a new one every 10,000 records.
const RECORDS_PER_LOG_FILE = 10_000;

interface Held {
  size: number;
  records: DeviceRecord[];
}

export class FolderRecords {
  private readonly files = new Map<string, Held>();
  private readonly snapshotsHeld = new Map<string, { device: string; checkpoint: Checkpoint }>();
  private readonly names = new Map<string, string>();
  /** "devices/…/log-1.jsonl: line 3: not JSON", said once a file. */
  readonly damaged: string[] = [];
  private readonly told = new Set<string>();

  /** The sizes known, for the host to send only what changed. */
  get known(): Record<string, number> {
    return Object.fromEntries([...this.files].map(([path, held]) => [path, held.size]));
  }

  /**
   * Takes what the host read; `own` are this device's log files. Returns
   * the records not held before, and the damage newly found.
   */
  take(
    own: readonly ReadFile[],
    files: readonly ReadFile[],
    present: readonly string[],
    ownDevice: string,
  ): {
    fresh: DeviceRecord[];
    damage: string[];
  } {
    const there = new Set(present);
    for (const path of [...this.files.keys()]) if (!there.has(path)) this.files.delete(path);
    for (const path of [...this.snapshotsHeld.keys()]) if (!there.has(path)) this.snapshotsHeld.delete(path);
    const fresh: DeviceRecord[] = [];
    const damage: string[] = [];
    const hold = (file: ReadFile, device: string | null) => {
      const before = new Set(this.files.get(file.path)?.records.map(recordId));
      const reading = readDeviceLog(file.text, device);
      this.files.set(file.path, { size: file.size, records: reading.records });
      for (const record of reading.records) if (!before.has(recordId(record))) fresh.push(record);
      for (const reason of reading.refused) this.tell(`${file.path}: ${reason}`, damage);
    };
    for (const file of own) hold(file, ownDevice);
    for (const file of files) {
      const named = folderFile(file.path);
      if (!named) continue;
      if (named.kind === "name") {
        const name = deviceName(file.text);
        if (name) this.names.set(named.device, name);
        else this.tell(`${file.path}: not a device's name`, damage);
        this.files.set(file.path, { size: file.size, records: [] });
      } else if (named.kind === "log") {
        hold(file, named.device);
      } else {
        this.files.set(file.path, { size: file.size, records: [] });
        const checkpoint = readSnapshot(file.text, emptyState());
        if (typeof checkpoint === "string") this.tell(`${file.path}: ${checkpoint}`, damage);
        else this.snapshotsHeld.set(file.path, { device: named.device, checkpoint });
      }
    }
    return { fresh, damage };
  }

  /**
   * This device's `record` appended to its own log as `line` (without its
   * newline): held with the file it went into, whose size grows by it.
   */
  wrote(record: DeviceRecord, line: string): void {
    const path = `own/log-${Math.floor((record.seq - 1) / RECORDS_PER_LOG_FILE) * RECORDS_PER_LOG_FILE + 1}.jsonl`;
    const held = this.files.get(path) ?? { size: 0, records: [] };
    held.records.push(record);
    held.size += new TextEncoder().encode(line).length + 1;
    this.files.set(path, held);
  }

  /** The snapshots in the folder, each device's; `of` for one device's alone. */
  snapshots(of?: string): Checkpoint[] {
    return [...this.snapshotsHeld.values()]
      .filter(({ device }) => of === undefined || device === of)
      .map(({ checkpoint }) => checkpoint);
  }

  /** Every record held, from every file. */
  all(): DeviceRecord[][] {
    return [...this.files.values()].map((held) => held.records);
  }

  /** The name a device gave itself, or a short form of its id. */
  nameOf(device: string): string {
    return this.names.get(device) ?? device.slice(0, 8);
  }

  /** Damage found beyond the files' lines (a record's body): the texts not said before. */
  note(texts: readonly string[]): string[] {
    const fresh: string[] = [];
    for (const text of texts) this.tell(text, fresh);
    return fresh;
  }

  private tell(text: string, damage: string[]): void {
    if (this.told.has(text)) return;
    this.told.add(text);
    this.damaged.push(text);
    damage.push(text);
  }
}

function recordId(record: DeviceRecord): string {
  return `${record.device} ${record.seq} ${record.stamp.wallMs} ${record.stamp.counter}`;
}

function deviceName(text: string): string | null {
  try {
    const parsed: unknown = JSON.parse(text);
    if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return null;
    const name = (parsed as Record<string, unknown>).name;
    if (typeof name !== "string" || name.length > 64) return null;
    // Shown to the user: text, not control codes.
    const shown = titleText(name).trim();
    return shown === "" ? null : shown;
  } catch {
    return null;
  }
}
