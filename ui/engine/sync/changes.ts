// What a "change" record says, read as untrusted input: one of the user's
// actions on the queue, with every id it needs to be replayed on another
// device. A change this version doesn't know, or one with a bad field, is
// refused with its reason, never guessed at.
import { MAX_TASK_SECONDS } from "../limits";
import { titleText } from "../titleText";

export type SyncChange =
  | { type: "addTasks"; tasks: { id: string; title: string; seconds: number | null }[] }
  | { type: "updateTask"; taskId: string; title: string; seconds: number | null }
  | { type: "deleteTasks"; taskIds: string[] }
  | { type: "reorderTasks"; orderedTaskIds: string[] }
  | { type: "manualComplete"; taskId: string }
  | { type: "addTime"; taskId: string; seconds: number }
  | { type: "pauseTask"; taskId: string }
  | { type: "resumeTask"; taskId: string }
  | { type: "giveTimeBack"; counts: { taskId: string; seconds: number }[] };

/** The most tasks one change may name: more than any queue the state file holds. */
const MOST_TASKS = 100_000;
const MOST_ID_LENGTH = 200;
const MOST_TITLE_LENGTH = 10_000;

class Refused extends Error {}

/** `body`'s own `key`; `name` is how a refusal calls it ("tasks[2].id"). */
function field(body: Record<string, unknown>, key: string, name = key): unknown {
  if (!Object.hasOwn(body, key)) throw new Refused(`${name}: missing`);
  return body[key];
}

function id(value: unknown, key: string): string {
  // Task ids are the program's own; anything with a control character or
  // too long for one was never written by it.
  if (
    typeof value !== "string" ||
    value === "" ||
    value.length > MOST_ID_LENGTH ||
    titleText(value) !== value
  )
    throw new Refused(`${key}: not a task id`);
  return value;
}

function ids(value: unknown, key: string): string[] {
  if (!Array.isArray(value) || value.length > MOST_TASKS) throw new Refused(`${key}: not a list of task ids`);
  return value.map((item, index) => id(item, `${key}[${index}]`));
}

function title(value: unknown, key: string): string {
  if (typeof value !== "string" || value.length > MOST_TITLE_LENGTH || titleText(value).trim() === "")
    throw new Refused(`${key}: not a title`);
  return titleText(value);
}

function seconds(value: unknown, key: string, orNone = false): number | null {
  if (orNone && value === null) return null;
  if (typeof value !== "number" || !Number.isSafeInteger(value) || value < 1 || value > MAX_TASK_SECONDS)
    throw new Refused(`${key}: not a time from 1 to ${MAX_TASK_SECONDS} s`);
  return value;
}

function objects(value: unknown, key: string): Record<string, unknown>[] {
  if (!Array.isArray(value) || value.length === 0 || value.length > MOST_TASKS)
    throw new Refused(`${key}: not a list`);
  return value.map((item, index) => {
    if (typeof item !== "object" || item === null || Array.isArray(item))
      throw new Refused(`${key}[${index}]: not an object`);
    return item as Record<string, unknown>;
  });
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
      };
    case "deleteTasks":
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
      };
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
