// When this device may remove its old log files, here and in the folder:
// once every device the folder knows has a snapshot there that rests on
// those records. Each device decides for its own files alone, so no device
// needs another's agreement; a device that was away keeps them all until
// it has caught up and said so with a snapshot of its own.
import type { HeldSnapshot } from "./folderRecords";

/** How far this device's records may go, and its own snapshot that stands for them. */
export interface Compaction {
  upTo: number;
  snapshot: string;
}

/**
 * For `own`'s records: the seq up to which every device in `devices` has a
 * snapshot (among `snapshots`, the folder's) resting on them; null while
 * any of them has none, or this device has none of its own to keep for
 * them.
 */
export function compactionFor(
  own: string,
  devices: ReadonlySet<string>,
  snapshots: readonly HeldSnapshot[],
): Compaction | null {
  const restsOn = (held: HeldSnapshot) => held.checkpoint.frontier.get(own) ?? 0;
  let upTo = Infinity;
  for (const device of new Set([...devices, own])) {
    const most = Math.max(0, ...snapshots.filter((held) => held.device === device).map(restsOn));
    upTo = Math.min(upTo, most);
  }
  const mine = snapshots
    .filter((held) => held.device === own)
    .reduce<HeldSnapshot | null>(
      (best, held) => (best === null || restsOn(held) > restsOn(best) ? held : best),
      null,
    );
  if (mine === null || upTo === 0) return null;
  return { upTo, snapshot: mine.name };
}
