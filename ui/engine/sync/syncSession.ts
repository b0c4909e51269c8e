// Sync as the page runs it: this device's changes and counted seconds go
// to its log (before the state file, so that what a command acknowledged
// is in both), and whatever the other devices wrote is merged in when the
// folder changes: every record replayed into one state, which this device
// then shows and saves. Without a folder, or with it away, the page works
// on as it does without sync; the records wait in this device's own log.
import { EVENTS } from "../../contract/contract";
import { logFailure } from "../failures";
import type { HostBridge } from "../host";
import { loadHistory, writeHistory } from "../history";
import { loadSettings, saveSettings } from "../settings";
import { t } from "../../i18n/translate";
import { syncLine } from "./syncLine";
import { isOpen } from "../state";
import type { TaskStore } from "../store";
import type { Checkpoint } from "./checkpoint";
import { type DeviceRecord, mergeRecords } from "./deviceLog";
import { compactionFor } from "./compaction";
import { FolderRecords, RECORDS_PER_LOG_FILE } from "./folderRecords";
import { OwnRecords } from "./ownRecords";
import { compareStamps } from "./hlc";
import { emptyState, replay } from "./replay";
import { snapshotName, snapshotText } from "./snapshot";
import { historyOfSteps } from "./syncHistory";
import { NO_SYNC, type SyncNotice, type SyncView } from "./syncView";

export { NO_SYNC, type SyncNotice, type SyncReading, type SyncView } from "./syncView";

// A snapshot into the folder once the merge rests on this many more records.
const SNAPSHOT_EVERY = 5_000;
// The next merge goes on from where this one passed this many changes.
const CHECKPOINT_EVERY = 500;

export class SyncSession {
  private readonly records: FolderRecords;
  private readonly own: OwnRecords;
  private folder = "";
  private checkpoints: Checkpoint[] = [];
  private told: Set<string> | null = null;
  private compactedUpTo = 0;
  private refreshing: Promise<void> | null = null;
  private again = false;
  private view: SyncView = NO_SYNC;
  private readonly viewers = new Set<() => void>();
  private readonly noticeListeners = new Set<(notice: SyncNotice) => void>();
  private stops: (() => void)[] = [];

  constructor(
    private readonly host: HostBridge,
    private readonly store: TaskStore,
    private readonly now: () => number = Date.now,
    /** A snapshot into the folder once the merge rests on this many more records. */
    private readonly snapshotEvery = SNAPSHOT_EVERY,
    private readonly checkpointEvery = CHECKPOINT_EVERY,
    /** As the host splits this device's log into files. */
    private readonly recordsPerLogFile = RECORDS_PER_LOG_FILE,
  ) {
    this.records = new FolderRecords(recordsPerLogFile);
    this.own = new OwnRecords(
      host,
      now,
      // What this device wrote is held as its log file now holds it, without reading it back.
      (record, line) => this.records.wrote(record, line),
      (problem) => this.setView({ problem }),
    );
  }

  start(): void {
    this.stops.push(this.store.observe((change) => this.own.observe(change)));
    this.store.beforeSave(() => this.own.flush());
    try {
      this.stops.push(this.host.listen(EVENTS.syncFolderChanged, () => void this.refresh()));
    } catch (error) {
      logFailure("Failed to listen for the sync folder")(error);
    }
    const whenHydrated = () => {
      if (!this.store.hydrated) return;
      unsubscribe();
      void this.refresh();
    };
    const unsubscribe = this.store.subscribe(whenHydrated);
    this.stops.push(unsubscribe);
    whenHydrated();
  }

  stop(): void {
    for (const stop of this.stops) stop();
    this.stops = [];
    this.own.stop();
  }

  get status(): SyncView {
    return this.view;
  }

  /** Calls `viewer` whenever the sync line would say something else. */
  subscribe = (viewer: () => void): (() => void) => {
    this.viewers.add(viewer);
    return () => this.viewers.delete(viewer);
  };

  onNotice(listener: (notice: SyncNotice) => void): () => void {
    this.noticeListeners.add(listener);
    return () => this.noticeListeners.delete(listener);
  }

  /**
   * `quorvelle sync`: `folder` is the folder to sync through ("" turns sync
   * off), or null for how it goes, answered with the sync line; or `name`,
   * this machine's new name.
   */
  async command(folder: string | null, name?: string): Promise<{ exitCode: 0 | 1; output: string }> {
    if (name !== undefined) {
      await this.host.invoke("rename_sync_device", { name });
      await this.refresh();
      return { exitCode: 0, output: t("sync.renamed", { name: this.view.deviceName }) };
    }
    if (folder !== null) {
      const settings = await loadSettings(this.host);
      await saveSettings(this.host, { ...settings, syncFolder: folder });
      await this.refresh();
    }
    if (this.view.folder === "") return { exitCode: 0, output: t("sync.isOff") };
    const lines = [syncLine(this.view, this.now())];
    if (this.view.problem !== null) lines.push(t("sync.problem", { problem: this.view.problem }));
    if (this.view.waitingFor.length > 0)
      lines.push(t("sync.waiting", { devices: this.view.waitingFor.join(", ") }));
    lines.push(...this.view.damaged);
    return { exitCode: this.view.problem === null ? 0 : 1, output: lines.join("\n") };
  }

  /** Reads what changed in the folder and merges it; one reading at a time, the last change never missed. */
  refresh(): Promise<void> {
    if (this.refreshing) {
      this.again = true;
      return this.refreshing;
    }
    this.refreshing = (async () => {
      do {
        this.again = false;
        try {
          await this.readAndMerge();
        } catch (error) {
          logFailure("Failed to sync")(error);
        }
      } while (this.again);
      this.refreshing = null;
    })();
    return this.refreshing;
  }

  private async readAndMerge(): Promise<void> {
    const reading = await this.host.invoke("read_sync", { known: this.records.known });
    const { fresh, damage } = this.records.take(
      reading.own,
      reading.files,
      reading.present,
      reading.device.id,
    );
    this.tellDamage(damage);
    this.folder = reading.folder;
    // A machine that never had a folder has no device yet, and records nothing.
    if (!this.own.started && reading.device.id !== "") {
      const mine = this.records
        .all()
        .flat()
        .filter((record) => record.device === reading.device.id);
      this.own.begin(reading.device.id, mine);
    }
    for (const record of fresh) this.own.saw(record);
    if (this.folder !== "") this.own.join(this.store.state);
    const others = fresh.filter((record) => record.device !== reading.device.id);
    const first = this.view.folder !== this.folder;
    // While waiting for another device's earlier records, a snapshot resting on them will do too.
    const waiting = this.view.waitingFor.length > 0;
    if (this.folder !== "" && this.own.joined && (others.length > 0 || first || waiting)) {
      await this.own.flush();
      await this.merge(reading.device.id);
    }
    // Another device's snapshot may be what lets this device's old files go: asked after any reading.
    if (this.folder !== "" && reading.problem === null && this.own.joined)
      await this.compactIfDue(reading.device.id);
    this.setView({
      folder: this.folder,
      folderShown: reading.folderShown,
      deviceName: reading.device.name,
      problem: reading.problem,
      ...this.devicesSeen(reading.device.id),
      damaged: [...this.records.damaged, ...reading.damaged],
    });
  }

  private async merge(device: string): Promise<void> {
    const told = await this.toldInHistory();
    // From reading the records to adopting what they make, nothing waits:
    // a change the user makes meanwhile would be lost to the merged state.
    const records = mergeRecords([...this.records.all(), this.own.unwritten()]);
    const merged = replay(emptyState(), records, this.now(), {
      from: [...this.checkpoints, ...this.records.snapshots()],
      checkpointEvery: this.checkpointEvery,
    });
    this.checkpoints = merged.checkpoints;
    // Records of a device's are missing that no snapshot stands for: the
    // queue here stays as it is until they come.
    this.setView({ waitingFor: merged.missing.map((id) => this.records.nameOf(id)) });
    if (merged.missing.length > 0) return;
    const active = this.store.state.tasks.find((task) => isOpen(task));
    this.store.adoptMerged(merged.state);
    this.tellDamage(this.records.note(merged.refused));
    await this.snapshotIfDue(device);
    const entries = historyOfSteps(merged.steps, device, told, (id) => this.records.nameOf(id), merged.state);
    if (entries.length > 0) {
      // After the state that holds them, as every History entry is.
      await this.store.saveNow().catch(logFailure("Failed to save the merged tasks"));
      await writeHistory(this.host, entries);
    }
    // The task the user had in front of them, finished elsewhere.
    const after = active && merged.state.tasks.find((task) => task.id === active.id);
    if (!active || (after && isOpen(after))) return;
    const step = merged.steps.find((s) => s.outcome.completed?.id === active.id && s.device !== device);
    if (!step || step.device === null) return;
    const notice: SyncNotice = {
      kind: "completed",
      title: active.title,
      device: this.records.nameOf(step.device),
    };
    for (const listener of this.noticeListeners) listener(notice);
  }

  // Where the merge stands goes into the folder once it rests on many more
  // records than this device's last snapshot did: every machine's next
  // start goes on from there.
  private async snapshotIfDue(device: string): Promise<void> {
    const newest = this.checkpoints.at(-1);
    if (!newest) return;
    const covered = (checkpoint: Checkpoint) =>
      [...checkpoint.frontier.values()].reduce((sum, seq) => sum + seq, 0);
    const last = Math.max(0, ...this.records.folderSnapshots(device).map((held) => covered(held.checkpoint)));
    if (covered(newest) - last < this.snapshotEvery) return;
    await this.host
      .invoke("write_sync_snapshot", { name: snapshotName(newest, device), text: snapshotText(newest) })
      .catch(logFailure("Failed to write a snapshot of the merge"));
  }

  // This device's old log files go once every device has a snapshot resting
  // on them; asked again only when that moves on (the first time after a
  // start too, for copies a folder that was away still holds).
  private async compactIfDue(device: string): Promise<void> {
    const due = compactionFor(device, this.records.devices(), this.records.folderSnapshots());
    if (due === null || due.upTo < this.recordsPerLogFile || due.upTo <= this.compactedUpTo) return;
    try {
      const answer = await this.host.invoke("compact_sync_log", { ...due });
      // The folder's copies that couldn't go are asked for again with the next merge.
      if (answer.problem === null) this.compactedUpTo = due.upTo;
    } catch (error) {
      // Said once, and tried again when the snapshots move on.
      this.compactedUpTo = due.upTo;
      logFailure("Failed to remove old sync records")(error);
    }
  }

  // The records History tells already: read once, then kept up here.
  private async toldInHistory(): Promise<Set<string>> {
    if (this.told === null) {
      const { events } = await loadHistory(this.host, "");
      this.told = new Set(events.flatMap((event) => (event.syncRecord ? [event.syncRecord] : [])));
    }
    return this.told;
  }

  // Said on stderr by the host (once each), and in the settings' sync line.
  private tellDamage(texts: readonly string[]): void {
    if (texts.length === 0) return;
    this.host
      .invoke("tell_sync_damage", { texts: [...texts] })
      .catch(logFailure("Failed to report the sync folder's damage"));
  }

  private devicesSeen(own: string): Pick<SyncView, "otherDevices" | "lastChange"> {
    let newest: DeviceRecord | null = null;
    const devices = new Set<string>();
    for (const record of this.records.all().flat()) {
      if (record.device === own) continue;
      devices.add(record.device);
      if (record.kind === "change" && (newest === null || compareStamps(record.stamp, newest.stamp) > 0))
        newest = record;
    }
    return {
      otherDevices: devices.size,
      lastChange: newest ? { device: this.records.nameOf(newest.device), atMs: newest.stamp.wallMs } : null,
    };
  }

  private setView(changes: Partial<SyncView>): void {
    this.view = { ...this.view, ...changes };
    for (const viewer of this.viewers) viewer();
  }
}
