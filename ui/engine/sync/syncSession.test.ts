// Two stores with their sync sessions on one folder kept in memory, as the
// host would read and write it: what one machine does reaches the other,
// and a change made here is never lost to a merge of the other's.
import { afterEach, describe, expect, it } from "vitest";
import type { HostBridge } from "../host";
import { TaskStore } from "../store";
import { refuseUnknown, stateWith, task } from "../testing";
import type { AppState } from "../types";
import { type SyncReading, SyncSession } from "./syncSession";

/**
 * The files of one folder, as the host keeps them: each device's name, log
 * (its lines, in files of PER_FILE records), snapshots, and the snapshot it
 * keeps for the records it removed.
 */
type Folder = Map<
  string,
  { name: string; lines: string[]; snapshots?: Map<string, string>; kept?: [string, string] }
>;

const PER_FILE = 10;
const fileOf = (line: string) => {
  const seq = (JSON.parse(line) as { seq: number }).seq;
  return Math.floor((seq - 1) / PER_FILE) * PER_FILE + 1;
};
/** A device's log as its files: first seq to text. */
function logFiles(lines: readonly string[]): Map<number, string> {
  const files = new Map<number, string>();
  for (const line of lines) files.set(fileOf(line), (files.get(fileOf(line)) ?? "") + line + "\n");
  return files;
}

function machine(
  name: string,
  folder: Folder,
  state: AppState,
  clock: { now: number },
  snapshotEvery?: number,
) {
  const id = name.padEnd(16, "0");
  let saved = state;
  let settings: Record<string, unknown> = { syncFolder: "/sync" };
  const history: unknown[] = [];
  const listeners = new Map<string, (event: { event: string; payload: unknown }) => void>();
  // Commands the host is slow to answer, until their promise settles.
  const held = new Map<string, Promise<void>>();
  const mine = () => {
    if (!folder.has(id)) folder.set(id, { name, lines: [] });
    return folder.get(id)!;
  };
  const host: HostBridge = {
    invoke: async <T>(command: string, args: Record<string, unknown> = {}): Promise<T> => {
      refuseUnknown(command);
      await held.get(command);
      const answer = (): unknown => {
        switch (command) {
          case "load_state":
            return saved;
          case "save_state":
            saved = args.state as AppState;
            return saved;
          case "load_settings":
            return settings;
          case "save_settings":
            settings = args.settings as Record<string, unknown>;
            return settings;
          case "append_sync":
            mine().lines.push(...(args.lines as string[]));
            return { mirrored: true, problem: null };
          case "read_sync": {
            const known = args.known as Record<string, number>;
            const files: { path: string; size: number; text: string }[] = [];
            const own: typeof files = [];
            const present: string[] = [];
            const offer = (path: string, text: string, to: typeof files) => {
              present.push(path);
              const size = new TextEncoder().encode(text).length;
              if (known[path] !== size) to.push({ path, size, text });
            };
            for (const [device, { name: named, lines, snapshots, kept }] of folder) {
              for (const [file, snapshot] of snapshots ?? [])
                offer(`devices/${device}/${file}`, snapshot, files);
              for (const [first, text] of logFiles(lines)) {
                if (device === id) offer(`own/log-${first}.jsonl`, text, own);
                else offer(`devices/${device}/log-${first}.jsonl`, text, files);
              }
              if (device === id && kept) offer(`own/${kept[0]}`, kept[1], own);
              if (device !== id)
                offer(`devices/${device}/device.json`, JSON.stringify({ name: named }), files);
            }
            const reading: SyncReading = {
              device: { id, name },
              folder: String(settings.syncFolder ?? ""),
              folderShown: String(settings.syncFolder ?? ""),
              problem: null,
              own,
              files,
              present,
              damaged: [],
            };
            return reading;
          }
          case "write_sync_snapshot": {
            // Named as the host wants it: its writer's.
            const file = args.name as string;
            if (!/^snapshot-\d{15}-\d{6}-[a-z0-9]+\.json$/.test(file) || !file.endsWith(`-${id}.json`))
              throw new Error("not a snapshot's name");
            const newest = [...(mine().snapshots ?? []), [file, args.text as string] as const].sort();
            mine().snapshots = new Map(newest.slice(-2));
            return null;
          }
          case "compact_sync_log": {
            const upTo = args.upTo as number;
            const file = args.snapshot as string;
            const text = mine().snapshots?.get(file);
            if (text === undefined) throw new Error(`${file}: not in the folder`);
            if ((JSON.parse(text) as { frontier: Record<string, number> }).frontier[id]! < upTo)
              throw new Error(`${file}: doesn't rest on those records`);
            const newest = Math.max(...mine().lines.map(fileOf));
            const goes = (line: string) => fileOf(line) !== newest && fileOf(line) + PER_FILE - 1 <= upTo;
            const removed = [
              ...new Set(
                mine()
                  .lines.filter(goes)
                  .map((line) => `log-${fileOf(line)}.jsonl`),
              ),
            ];
            mine().lines = mine().lines.filter((line) => !goes(line));
            mine().kept = [file, text];
            return { removed, problem: null };
          }
          case "load_history":
            return { events: history, skipped: 0 };
          case "append_history":
            history.push(...(args.events as unknown[]));
            return { written: (args.events as unknown[]).length, refused: [] };
          default:
            return null;
        }
      };
      return answer() as T;
    },
    listen: <T>(event: string, handler: (event: { event: string; payload: T }) => void) => {
      listeners.set(event, handler as (event: { event: string; payload: unknown }) => void);
      return () => void listeners.delete(event);
    },
  };
  const store = new TaskStore(
    host,
    () => clock.now,
    () => `task-${name}-${++clock.now}`,
  );
  const session = new SyncSession(host, store, () => clock.now, snapshotEvery, 5, PER_FILE);
  return {
    store,
    session,
    history,
    saved: () => saved,
    /** The folder changed: as the host's watch tells it. */
    /** `command` answered only once the returned function is called. */
    hold(command: string): () => void {
      let release = () => {};
      held.set(command, new Promise<void>((resolve) => (release = resolve)));
      return () => {
        held.delete(command);
        release();
      };
    },
    changed: () => listeners.get("sync-folder-changed")?.({ event: "sync-folder-changed", payload: null }),
  };
}

const settle = async () => {
  for (let i = 0; i < 20; i++) await new Promise((resolve) => setTimeout(resolve, 0));
};

describe("two machines' sessions on one folder", () => {
  const machines: ReturnType<typeof machine>[] = [];
  afterEach(() => {
    for (const m of machines.splice(0)) {
      m.session.stop();
      m.store.teardown();
    }
  });

  /** `m` running: its session listening, its state loaded, the folder read once. */
  async function started(m: ReturnType<typeof machine>) {
    machines.push(m);
    m.session.start();
    m.store.start();
    await settle();
    await m.session.refresh();
    return m;
  }

  async function pair() {
    const folder: Folder = new Map();
    const clock = { now: Date.UTC(2026, 11, 18, 9, 0, 0) };
    const laptop = await started(
      machine(
        "laptop",
        folder,
        stateWith([task("t1", { title: "Write the report", timeAssignedSeconds: 600 })], { score: 4 }),
        clock,
      ),
    );
    const desk = await started(machine("desk", folder, stateWith([]), clock));
    return { laptop, desk, clock };
  }

  it("joins the laptop's queue and score on the desk, and a change on one reaches the other", async () => {
    const { laptop, desk, clock } = await pair();
    expect(desk.store.state.tasks.map((t) => t.title)).toEqual(["Write the report"]);
    expect(desk.store.state.score).toBe(4);

    clock.now += 5_000;
    desk.store.addTask("Call the bank", 600);
    await desk.store.saveNow();
    await laptop.session.refresh();
    expect(laptop.store.state.tasks.map((t) => t.title)).toEqual(["Write the report", "Call the bank"]);
    expect(laptop.session.status).toMatchObject({ otherDevices: 1, lastChange: { device: "desk" } });
  });

  it("keeps a change made here while the other machine's change is merged", async () => {
    const { laptop, desk, clock } = await pair();
    clock.now += 5_000;
    laptop.store.addTask("From the laptop", 300);
    await laptop.store.saveNow();
    // The desk adds a task and, before its save, the laptop's record arrives.
    clock.now += 1_000;
    desk.store.addTask("From the desk", 300);
    await desk.session.refresh();
    expect(desk.store.state.tasks.map((t) => t.title)).toEqual([
      "Write the report",
      "From the laptop",
      "From the desk",
    ]);
    await desk.store.saveNow();
    expect(desk.saved().tasks.map((t) => t.title)).toContain("From the desk");
  });

  it("keeps a change made while the merge waits on the host for its snapshot", async () => {
    const folder: Folder = new Map();
    const clock = { now: Date.UTC(2026, 11, 18, 9, 0, 0) };
    const laptop = await started(machine("laptop", folder, stateWith([]), clock, 3));
    const desk = await started(machine("desk", folder, stateWith([]), clock, 3));
    for (let i = 0; i < 6; i++) {
      clock.now += 1_000;
      desk.store.addTask(`From the desk ${i}`, 600);
    }
    await desk.store.saveNow();
    const release = laptop.hold("write_sync_snapshot");
    const merging = laptop.session.refresh();
    await settle();
    laptop.store.addTask("Meanwhile", 600);
    release();
    await merging;
    expect(laptop.store.state.tasks.map((t) => t.title)).toContain("Meanwhile");
    expect(laptop.store.state.tasks).toHaveLength(7);
  });

  it("tells the desk when the laptop completed the task in front of it, and writes it to History once", async () => {
    const { laptop, desk, clock } = await pair();
    const notices: string[] = [];
    desk.session.onNotice((notice) => notices.push(`${notice.title} on ${notice.device}`));
    clock.now += 60_000;
    laptop.store.completeActiveTask();
    await laptop.store.saveNow();
    await desk.session.refresh();
    expect(desk.store.state.tasks[0]).toMatchObject({ title: "Write the report", status: "completed" });
    expect(notices).toEqual(["Write the report on laptop"]);
    expect(desk.history).toMatchObject([{ kind: "completed", device: "laptop", title: "Write the report" }]);
    desk.changed();
    await desk.session.refresh();
    expect(desk.history).toHaveLength(1);
  });

  it("writes a snapshot once the merge rests on enough records, and a new machine goes on from it", async () => {
    const folder: Folder = new Map();
    const clock = { now: Date.UTC(2026, 11, 18, 9, 0, 0) };
    const laptop = await started(machine("laptop", folder, stateWith([]), clock, 20));
    for (let i = 0; i < 30; i++) {
      clock.now += 10_000;
      laptop.store.addTask(`Task ${i}`, 600);
      if (i % 3 === 0) laptop.store.completeActiveTask();
      await laptop.store.saveNow();
    }
    // Another machine's change makes the laptop merge: its checkpoints now rest on 40-odd records.
    await started(machine("desk", folder, stateWith([]), clock));
    await laptop.session.refresh();
    expect([...(folder.get("laptop".padEnd(16, "0"))?.snapshots?.keys() ?? [])]).toHaveLength(1);

    const tablet = await started(machine("tablet", folder, stateWith([]), clock));
    const queue = (m: ReturnType<typeof machine>) => m.store.state.tasks.map((t) => `${t.title}:${t.status}`);
    expect(queue(tablet)).toEqual(queue(laptop));
    expect(tablet.store.state.score).toBe(laptop.store.state.score);
  });

  it("removes each machine's old log files once every machine's snapshot rests on them, and loses nothing", async () => {
    const folder: Folder = new Map();
    const clock = { now: Date.UTC(2026, 11, 18, 9, 0, 0) };
    const laptop = await started(machine("laptop", folder, stateWith([]), clock, 8));
    const desk = await started(machine("desk", folder, stateWith([]), clock, 8));
    for (let i = 0; i < 40; i++) {
      const m = i % 2 === 0 ? laptop : desk;
      clock.now += 10_000;
      m.store.addTask(`Task ${i}`, 600);
      if (i % 3 === 0) m.store.completeActiveTask();
      await m.store.saveNow();
      await laptop.session.refresh();
      await desk.session.refresh();
    }
    const queue = (m: ReturnType<typeof machine>) => m.store.state.tasks.map((t) => `${t.title}:${t.status}`);
    const firstSeq = (who: string) => Math.min(...folder.get(who.padEnd(16, "0"))!.lines.map(fileOf));
    expect(firstSeq("laptop")).toBeGreaterThan(1);
    expect(firstSeq("desk")).toBeGreaterThan(1);
    expect(queue(laptop)).toHaveLength(40);
    expect(queue(desk)).toEqual(queue(laptop));
    expect(desk.store.state.score).toBe(laptop.store.state.score);

    // The laptop starts again: it goes on from what it kept, and doesn't join a second time.
    const before = queue(laptop);
    laptop.session.stop();
    laptop.store.teardown();
    const again = await started(machine("laptop", folder, laptop.saved(), clock, 8));
    expect(queue(again)).toEqual(before);
    clock.now += 10_000;
    again.store.addTask("After the start", 600);
    await again.store.saveNow();
    await desk.session.refresh();
    expect(queue(desk)).toEqual([...before, "After the start:pending"]);
    const joins = folder.get("laptop".padEnd(16, "0"))!.lines.filter((line) => line.includes('"join"'));
    expect(joins).toEqual([]);

    // A new machine goes on from the snapshots; without them it waits, keeping its own queue.
    const tablet = await started(machine("tablet", folder, stateWith([]), clock));
    expect(queue(tablet)).toEqual(queue(desk));
    const bare: Folder = new Map(
      [...folder].map(([device, files]) => [device, { ...files, snapshots: new Map() }]),
    );
    const phone = await started(
      machine("phone", bare, stateWith([task("p1", { title: "On the phone" })]), clock),
    );
    expect(queue(phone)).toEqual(["On the phone:pending"]);
    expect(phone.session.status.waitingFor).toEqual(["desk", "laptop"]);
    // The snapshots arrive, with no record new to the phone: it merges from them.
    for (const [device, files] of folder) bare.get(device)!.snapshots = files.snapshots;
    phone.changed();
    await phone.session.refresh();
    expect(phone.session.status.waitingFor).toEqual([]);
    expect(queue(phone)).toEqual([...queue(desk), "On the phone:pending"]);
  });
});
