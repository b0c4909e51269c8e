// Tasks from text: lines typed into the bulk-add dialog, and .txt or .csv
// files. The parsed tasks are added through the store as one change, in
// order, so a whole import ends in one save, or not at all when the task
// file would grow past what it may hold. What the user is told is the
// views' business: these functions say what happened.
import { csvRecords } from "./csvRecords";
import { logFailure } from "./failures";

/** The one store operation an import needs: false when nothing was added, the file would be too large. */
export interface TaskAdder {
  addTasks(tasks: readonly ParsedTask[], ids?: readonly string[]): boolean;
}

export type ImportResult =
  | { kind: "added"; count: number }
  | { kind: "tooLarge" }
  | { kind: "noTasks" }
  | { kind: "unreadable" }
  | { kind: "empty" }
  | { kind: "unparsable" };

export interface ParsedTask {
  title: string;
  seconds?: number;
}

function nonBlankLines(text: string): string[] {
  return text
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line.length > 0);
}

const MINUTES_AFTER_SEMICOLON = /^\s*([0-9]+)\s*(?:mins?)?$/i;
// `s`: a title may hold a carriage return or a Unicode line separator.
const CLOCK_AT_END = /^(.+)\[([0-9]{1,2}):([0-9]{2})\]$/s;

/**
 * One task per line: "Title; 15", "Title; 30 mins" (minutes after the last
 * semicolon), "Title [01:30]" (minutes:seconds), or a plain title.
 */
export function parseTaskLines(text: string): ParsedTask[] {
  return nonBlankLines(text).map((line) => {
    const semicolon = line.lastIndexOf(";");
    if (semicolon > 0) {
      const minutes = MINUTES_AFTER_SEMICOLON.exec(line.slice(semicolon + 1));
      if (minutes) {
        return { title: line.slice(0, semicolon).trim(), seconds: Number(minutes[1]) * 60 };
      }
    }
    const clock = CLOCK_AT_END.exec(line);
    if (clock) {
      return {
        title: clock[1]!.trim(),
        seconds: Number(clock[2]) * 60 + Number(clock[3]),
      };
    }
    return { title: line };
  });
}

/**
 * "title,minutes" per record; a first record mentioning "task" or "time" is
 * a header. A field that begins with a quotation mark is read by the CSV
 * rules (see csvRecords); elsewhere quotation marks mean nothing. Fields
 * after the second are ignored.
 */
export function parseTaskCsv(text: string): ParsedTask[] {
  const records = csvRecords(text).filter((record) => record.line.length > 0);
  const first = records[0];
  if (first !== undefined) {
    const lower = first.line.toLowerCase();
    if (lower.includes("task") || lower.includes("time")) records.shift();
  }
  const tasks: ParsedTask[] = [];
  for (const { fields } of records) {
    const [title = "", minutesField = ""] = fields;
    if (title.trim().length === 0) continue;
    const leading = /^[+-]?[0-9]+/.exec(minutesField.trim());
    const minutes = leading ? Number.parseInt(leading[0], 10) : 0;
    tasks.push(minutes !== 0 ? { title, seconds: minutes * 60 } : { title });
  }
  return tasks;
}

/** Adds the tasks typed into the bulk-add dialog. */
export function addTasksFromText(store: TaskAdder, text: string): ImportResult {
  try {
    return addAll(store, parseTaskLines(text));
  } catch (error) {
    logFailure("Failed to parse tasks:")(error);
    return { kind: "unparsable" };
  }
}

function addAll(store: TaskAdder, tasks: readonly ParsedTask[]): ImportResult {
  if (tasks.length === 0) return { kind: "noTasks" };
  if (!store.addTasks(tasks)) return { kind: "tooLarge" };
  return { kind: "added", count: tasks.length };
}

// UTF-8 unless a byte-order mark names another Unicode encoding; the mark
// itself is not part of the text.
function decode(bytes: ArrayBuffer): string {
  const head = new Uint8Array(bytes, 0, Math.min(2, bytes.byteLength));
  let encoding = "utf-8";
  if (head[0] === 0xff && head[1] === 0xfe) encoding = "utf-16le";
  if (head[0] === 0xfe && head[1] === 0xff) encoding = "utf-16be";
  return new TextDecoder(encoding).decode(bytes);
}

/**
 * Imports a chosen file: .csv by the comma rules, anything else by the line
 * rules. The file is read from the moment this is called, so the chooser
 * can be emptied right after (choosing the same file again then imports it
 * again).
 */
export async function importTasksFromFile(store: TaskAdder, file: File): Promise<ImportResult> {
  const reading = file.arrayBuffer();
  let text: string;
  try {
    text = decode(await reading);
  } catch {
    return { kind: "unreadable" };
  }
  if (text.length === 0) return { kind: "empty" };
  try {
    return addAll(store, file.name.endsWith(".csv") ? parseTaskCsv(text) : parseTaskLines(text));
  } catch (error) {
    logFailure("Failed to parse file:")(error);
    return { kind: "unparsable" };
  }
}
