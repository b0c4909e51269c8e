// A device's log in the sync folder, read as untrusted input: one JSON
// record a line, each with its device, its sequence number on that device,
// its stamp and what it says (a change, or time counted). A last line
// without its newline is still on its way and waits; a damaged line is
// refused with its reason and the others are read; a record seen twice
// (a file delivered twice, a conflict copy of it) counts once.
import { LIMITS } from "../../contract/contract";
import { type Hlc, compareStamps, isDeviceId, parseStamp } from "./hlc";

/** The longest line read; a longer one is refused unread (the host writes none longer). */
export const MAX_RECORD_BYTES = LIMITS.syncRecordBytes;

export interface DeviceRecord {
  device: string;
  /** 1, 2, 3… on its device, in the order it wrote them. */
  seq: number;
  stamp: Hlc;
  /** "change": a user's action; "counted": a wall-clock interval counted on a task. */
  kind: "change" | "counted";
  body: Record<string, unknown>;
}

export interface LogReading {
  records: DeviceRecord[];
  /** Bytes at the end not yet a whole line. */
  waiting: number;
  /** "line 3: seq: missing", one for each line left out. */
  refused: string[];
}

function readRecord(line: string, device: string | null): DeviceRecord | string {
  if (new TextEncoder().encode(line).length > MAX_RECORD_BYTES) return "longer than a record may be";
  let parsed: unknown;
  try {
    parsed = JSON.parse(line);
  } catch {
    return "not JSON";
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return "not an object";
  const record = parsed as Record<string, unknown>;
  if (typeof record.device !== "string" || !isDeviceId(record.device)) return "device: not a device id";
  if (device !== null && record.device !== device) return "device: another device's record";
  if (typeof record.seq !== "number" || !Number.isSafeInteger(record.seq) || record.seq < 1)
    return "seq: not a whole number from 1";
  const stamp = parseStamp(record.stamp);
  if (!stamp || stamp.device !== record.device) return "stamp: not this device's stamp";
  if (record.kind !== "change" && record.kind !== "counted") return "kind: neither change nor counted";
  const body = record.body;
  if (typeof body !== "object" || body === null || Array.isArray(body)) return "body: not an object";
  return {
    device: record.device,
    seq: record.seq,
    stamp,
    kind: record.kind,
    body: body as Record<string, unknown>,
  };
}

/**
 * The records of one log file's text; `device`, when given, is the only
 * device whose records the file may hold (its folder's name).
 */
export function readDeviceLog(text: string, device: string | null = null): LogReading {
  const lines = text.split("\n");
  const tail = lines.pop() ?? "";
  const records: DeviceRecord[] = [];
  const refused: string[] = [];
  lines.forEach((line, index) => {
    if (line.trim() === "") return;
    const read = readRecord(line, device);
    if (typeof read === "string") refused.push(`line ${index + 1}: ${read}`);
    else records.push(read);
  });
  return { records, waiting: new TextEncoder().encode(tail).length, refused };
}

/**
 * Every record once, whatever file it came in, in the one order every
 * device agrees on: by stamp. Two different records that claim one place
 * (a device's seq written twice, as a restored backup might) are both
 * kept: they differ, and neither may be lost.
 */
export function mergeRecords(readings: readonly DeviceRecord[][]): DeviceRecord[] {
  const seen = new Map<string, DeviceRecord>();
  for (const records of readings) {
    for (const record of records) {
      const key = recordKey(record);
      if (!seen.has(key)) seen.set(key, record);
    }
  }
  return [...seen.entries()]
    .sort(
      ([aKey, a], [bKey, b]) => compareStamps(a.stamp, b.stamp) || a.seq - b.seq || (aKey < bKey ? -1 : 1),
    )
    .map(([, record]) => record);
}

/** What makes two records one: the same device, place, stamp and content. */
function recordKey(record: DeviceRecord): string {
  return JSON.stringify([
    record.device,
    record.seq,
    record.stamp.wallMs,
    record.stamp.counter,
    record.kind,
    record.body,
  ]);
}
