// What the sync session tells: the host's reading of the folder, the sync
// line's facts, and the changes of other machines the user should hear of.
import type { ReadFile } from "./folderRecords";

/** What the host read: see the contract's `read_sync`. */
export interface SyncReading {
  /** The id "" on a machine that never had a folder. */
  device: { id: string; name: string };
  folder: string;
  /** The folder as the user would write it ("~/Sync/Quorvelle"). */
  folderShown: string;
  problem: string | null;
  own: ReadFile[];
  files: ReadFile[];
  present: string[];
  damaged: string[];
}

/** What the settings' sync line and `quorvelle sync --status` say. */
export interface SyncView {
  folder: string;
  folderShown: string;
  deviceName: string;
  problem: string | null;
  otherDevices: number;
  lastChange: { device: string; atMs: number } | null;
  damaged: readonly string[];
  /** The devices whose earlier records aren't here yet, nor in any snapshot: nothing is merged meanwhile. */
  waitingFor: readonly string[];
}

/** Before the first reading, and without a folder. */
export const NO_SYNC: SyncView = Object.freeze({
  folder: "",
  folderShown: "",
  deviceName: "",
  problem: null,
  otherDevices: 0,
  lastChange: null,
  damaged: [],
  waitingFor: [],
});

/** A change another device made that the user should hear of. */
export interface SyncNotice {
  kind: "completed";
  title: string;
  device: string;
}
