// What a "change" record says, read as untrusted input: one of the user's
// actions on the queue, with every id it needs to be replayed on another
// device. A change this version doesn't know, or one with a bad field, is
// refused with its reason, never guessed at.
import { clampTaskSeconds } from "../limits";
import type { Stats, Task } from "../types";
import { Refused, field, id, ids, int32, object, objects, seconds, title, wallTime } from "./fields";
import { readStats, readTask } from "./taskRecord";

export type SyncChange =
  | { type: "addTasks"; tasks: { id: string; title: string; seconds: number | null }[] }
  | {
      type: "updateTask";
      taskId: string;
      title: string;
      seconds: number | null;
      /** The title and time the editor replaced: what a field changed from. */
      was: { title: string; seconds: number | null };
    }
  | { type: "deleteTasks"; taskIds: string[] }
  /** A delete undone: the tasks as the log had them when they went, back where they stood. */
  | { type: "restoreTasks"; taskIds: string[] }
  | { type: "reorderTasks"; orderedTaskIds: string[] }
  | { type: "manualComplete"; taskId: string }
  | { type: "addTime"; taskId: string; seconds: number }
  | { type: "pauseTask"; taskId: string }
  | { type: "resumeTask"; taskId: string }
  | {
      type: "giveTimeBack";
      counts: { taskId: string; seconds: number }[];
      /** The absence: this device's time counted on those tasks within it is taken back. */
      fromMs: number;
      untilMs: number;
    }
  | { type: "join"; joined: JoinedState };

/** What a device had when it joined the folder: its queue, score and counters. */
export interface JoinedState {
  tasks: Task[];
  score: number;
  stats: Stats;
}

/** A "counted" record's body: wall-clock time this device counted on a task. */
export interface CountedTime {
  taskId: string;
  fromMs: number;
  untilMs: number;
}

/** A task's budget as a change says it: none for no time and for 0 s. */
export function budgetOf(seconds: number | undefined): number | null {
  const budget = typeof seconds === "number" ? clampTaskSeconds(seconds) : 0;
  return budget > 0 ? budget : null;
}

function was(value: unknown): { title: string; seconds: number | null } {
  const record = object(value, "was");
  return {
    title: title(field(record, "title", "was.title"), "was.title"),
    seconds: seconds(field(record, "seconds", "was.seconds"), "was.seconds", true),
  };
}

function span(body: Record<string, unknown>): { fromMs: number; untilMs: number } {
  const fromMs = wallTime(field(body, "fromMs"), "fromMs");
  const untilMs = wallTime(field(body, "untilMs"), "untilMs");
  if (untilMs <= fromMs) throw new Refused("untilMs: not after fromMs");
  return { fromMs, untilMs };
}

function joined(value: unknown): JoinedState {
  const record = object(value, "joined");
  return {
    tasks: objects(field(record, "tasks", "joined.tasks"), "joined.tasks", true).map((task, i) =>
      readTask(task, `joined.tasks[${i}]`),
    ),
    score: int32(field(record, "score", "joined.score"), "joined.score"),
    stats: readStats(field(record, "stats", "joined.stats"), "joined.stats"),
  };
}

function read(body: Record<string, unknown>): SyncChange {
  const type = field(body, "type");
  switch (type) {
    case "addTasks":
      return {
        type,
        tasks: objects(field(body, "tasks"), "tasks").map((task, i) => ({
          id: id(field(task, "id", `tasks[${i}].id`), `tasks[${i}].id`),
          title: title(field(task, "title", `tasks[${i}].title`), `tasks[${i}].title`),
          seconds: seconds(field(task, "seconds", `tasks[${i}].seconds`), `tasks[${i}].seconds`, true),
        })),
      };
    case "updateTask":
      return {
        type,
        taskId: id(field(body, "taskId"), "taskId"),
        title: title(field(body, "title"), "title"),
        seconds: seconds(field(body, "seconds"), "seconds", true),
        was: was(field(body, "was")),
      };
    case "deleteTasks":
    case "restoreTasks":
      return { type, taskIds: ids(field(body, "taskIds"), "taskIds") };
    case "reorderTasks":
      return { type, orderedTaskIds: ids(field(body, "orderedTaskIds"), "orderedTaskIds") };
    case "manualComplete":
    case "pauseTask":
    case "resumeTask":
      return { type, taskId: id(field(body, "taskId"), "taskId") };
    case "addTime":
      return {
        type,
        taskId: id(field(body, "taskId"), "taskId"),
        seconds: seconds(field(body, "seconds"), "seconds")!,
      };
    case "giveTimeBack":
      return {
        type,
        counts: objects(field(body, "counts"), "counts").map((count, i) => ({
          taskId: id(field(count, "taskId", `counts[${i}].taskId`), `counts[${i}].taskId`),
          seconds: seconds(field(count, "seconds", `counts[${i}].seconds`), `counts[${i}].seconds`)!,
        })),
        ...span(body),
      };
    case "join":
      return { type, joined: joined(field(body, "joined")) };
    default:
      throw new Refused("type: not a change this version knows");
  }
}

/** The change a record's body says, or why it was refused ("taskId: missing"). */
export function readChange(body: Record<string, unknown>): SyncChange | string {
  try {
    return read(body);
  } catch (error) {
    if (error instanceof Refused) return error.message;
    throw error;
  }
}

/** The time a "counted" record's body says was counted, or why it was refused. */
export function readCounted(body: Record<string, unknown>): CountedTime | string {
  try {
    return { taskId: id(field(body, "taskId"), "taskId"), ...span(body) };
  } catch (error) {
    if (error instanceof Refused) return error.message;
    throw error;
  }
}
