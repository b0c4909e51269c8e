// Every record this device has read, by the file it came in: this device's
// own log and the folder's files, each read again only when its size
// changed. A file gone from the folder takes its records with it (its
// device removed them once every device had a snapshot resting on them,
// or the user took it away). The snapshots come with them: the folder's,
// and the one this device keeps for the records it removed.
import { LIMITS } from "../../contract/contract";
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

// The snapshot this device keeps for the records it removed from its log.
const OWN_SNAPSHOT = /^own\/snapshot-[^/]+\.json$/;

// As the host names this device's own log files: a new one every so many records.
export const RECORDS_PER_LOG_FILE = LIMITS.syncRecordsPerLogFile;

interface Held {
  size: number;
  records: DeviceRecord[];
}

/** A snapshot read: whose, its file's name, and whether it is in the folder (or kept here). */
export interface HeldSnapshot {
  device: string;
  name: string;
  inFolder: boolean;
  checkpoint: Checkpoint;
}

export class FolderRecords {
  /** `recordsPerLogFile`: as the host splits this device's log. */
  constructor(private readonly recordsPerLogFile = RECORDS_PER_LOG_FILE) {}

  private readonly files = new Map<string, Held>();
  private readonly snapshotsHeld = new Map<string, HeldSnapshot>();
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
    const holdSnapshot = (file: ReadFile, device: string, inFolder: boolean) => {
      this.files.set(file.path, { size: file.size, records: [] });
      const checkpoint = readSnapshot(file.text, emptyState());
      if (typeof checkpoint === "string") this.tell(`${file.path}: ${checkpoint}`, damage);
      else
        this.snapshotsHeld.set(file.path, {
          device,
          name: file.path.split("/").at(-1)!,
          inFolder,
          checkpoint,
        });
    };
    for (const file of own) {
      if (OWN_SNAPSHOT.test(file.path)) holdSnapshot(file, ownDevice, false);
      else hold(file, ownDevice);
    }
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
        holdSnapshot(file, named.device, true);
      }
    }
    return { fresh, damage };
  }

  /**
   * This device's `record` appended to its own log as `line` (without its
   * newline): held with the file it went into, whose size grows by it.
   */
  wrote(record: DeviceRecord, line: string): void {
    const per = this.recordsPerLogFile;
    const path = `own/log-${Math.floor((record.seq - 1) / per) * per + 1}.jsonl`;
    const held = this.files.get(path) ?? { size: 0, records: [] };
    held.records.push(record);
    held.size += new TextEncoder().encode(line).length + 1;
    this.files.set(path, held);
  }

  /** Every snapshot there is to go on from, the folder's and the one kept here. */
  snapshots(): Checkpoint[] {
    return [...this.snapshotsHeld.values()].map(({ checkpoint }) => checkpoint);
  }

  /** The snapshots in the folder, each device's; `of` for one device's alone. */
  folderSnapshots(of?: string): HeldSnapshot[] {
    return [...this.snapshotsHeld.values()].filter(
      (held) => held.inFolder && (of === undefined || held.device === of),
    );
  }

  /** The devices the folder has files of. */
  devices(): Set<string> {
    const devices = new Set<string>();
    for (const path of this.files.keys()) {
      const named = folderFile(path);
      if (named) devices.add(named.device);
    }
    return devices;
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
