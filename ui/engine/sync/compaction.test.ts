import { describe, expect, it } from "vitest";
import { compactionFor } from "./compaction";
import type { HeldSnapshot } from "./folderRecords";
import { emptyState } from "./replay";

const ME = "a".repeat(16);
const DESK = "b".repeat(16);
const AWAY = "c".repeat(16);

/** `device`'s snapshot `name`, resting on this device's records up to `seq`. */
const held = (device: string, name: string, seq: number): HeldSnapshot => ({
  device,
  name,
  inFolder: true,
  checkpoint: {
    stamp: { wallMs: 0, counter: 0, device },
    frontier: new Map([[ME, seq]]),
    state: emptyState(),
    memory: { known: new Set(), deleted: new Map() },
    counter: { atMs: 0, countedMs: new Map(), appliedSeconds: new Map(), parked: new Map() },
  },
});

describe("when this device's old records may go", () => {
  it.each([
    {
      case: "as far as the device that has seen least, with this device's own newest snapshot",
      devices: [DESK],
      snapshots: [held(ME, "mine-1", 12_000), held(ME, "mine-2", 30_000), held(DESK, "desk", 25_000)],
      due: { upTo: 25_000, snapshot: "mine-2" },
    },
    {
      case: "not while a device the folder knows has no snapshot (away for months)",
      devices: [DESK, AWAY],
      snapshots: [held(ME, "mine", 30_000), held(DESK, "desk", 25_000)],
      due: null,
    },
    {
      case: "not without a snapshot of this device's to keep for them",
      devices: [DESK],
      snapshots: [held(DESK, "desk", 25_000)],
      due: null,
    },
    {
      case: "alone in the folder, as far as its own snapshot",
      devices: [],
      snapshots: [held(ME, "mine", 15_000)],
      due: { upTo: 15_000, snapshot: "mine" },
    },
  ])("$case", ({ devices, snapshots, due }) => {
    expect(compactionFor(ME, new Set(devices), snapshots)).toEqual(due);
  });
});
