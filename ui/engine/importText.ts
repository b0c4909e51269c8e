// Tasks from text: lines typed into the bulk-add dialog, and .txt or .csv
// files. Each parsed task is added through the store, in order, so a whole
// import ends in one save.
import type { TaskStore } from "./store";

export interface ParsedTask {
  title: string;
  seconds?: number;
}

export type Toast = (message: string) => void;

function nonBlankLines(text: string): string[] {
  return text
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line.length > 0);
}

const MINUTES_AFTER_SEMICOLON = /^\s*([0-9]+)\s*(?:mins?)?$/i;
const CLOCK_AT_END = /^(.+)\[([0-9]{1,2}):([0-9]{2})\]$/;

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
 * "title,minutes" per line; a first line mentioning "task" or "time" is a
 * header. Quotation marks mean nothing; fields after the second are ignored.
 */
export function parseTaskCsv(text: string): ParsedTask[] {
  const lines = nonBlankLines(text);
  const first = lines[0];
  if (first !== undefined) {
    const lower = first.toLowerCase();
    if (lower.includes("task") || lower.includes("time")) lines.shift();
  }
  const tasks: ParsedTask[] = [];
  for (const line of lines) {
    const [title = "", minutesField = ""] = line.split(",").map((field) => field.trim());
    if (title.length === 0) continue;
    const leading = /^[+-]?[0-9]+/.exec(minutesField);
    const minutes = leading ? Number.parseInt(leading[0], 10) : 0;
    tasks.push(minutes !== 0 ? { title, seconds: minutes * 60 } : { title });
  }
  return tasks;
}

function countText(verb: string, count: number): string {
  return `Successfully ${verb} ${count} task${count === 1 ? "" : "s"}!`;
}

/**
 * Adds the tasks typed into the bulk-add dialog. Returns whether the dialog
 * should close (tasks were added).
 */
export function addTasksFromText(store: TaskStore, text: string, toast: Toast): boolean {
  try {
    const tasks = parseTaskLines(text);
    if (tasks.length === 0) {
      toast("No valid tasks found.");
      return false;
    }
    for (const task of tasks) store.addTask(task.title, task.seconds);
    toast(countText("added", tasks.length));
    return true;
  } catch (error) {
    console.error("Failed to parse tasks:", error);
    toast("Failed to parse tasks. Please check the format.");
    return false;
  }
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
 * Imports the first chosen file. `clearSelection` empties the chooser as
 * soon as reading starts, so choosing the same file again imports it again.
 */
export async function importTasksFromFile(
  store: TaskStore,
  files: ArrayLike<File> | null,
  clearSelection: () => void,
  toast: Toast,
): Promise<void> {
  const file = files?.[0];
  if (!file) return;
  const reading = file.arrayBuffer();
  clearSelection();
  let text: string;
  try {
    text = decode(await reading);
  } catch {
    toast("Failed to read file.");
    return;
  }
  if (text.length === 0) {
    toast("Failed to read file content.");
    return;
  }
  try {
    const tasks = file.name.endsWith(".csv") ? parseTaskCsv(text) : parseTaskLines(text);
    if (tasks.length === 0) {
      toast("No valid tasks found in file.");
      return;
    }
    for (const task of tasks) store.addTask(task.title, task.seconds);
    toast(countText("imported", tasks.length));
  } catch (error) {
    console.error("Failed to parse file:", error);
    toast("Failed to parse file. Please check the format.");
  }
}
