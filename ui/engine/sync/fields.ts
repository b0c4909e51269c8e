// The small readers every record of the sync folder is built from. A field
// that isn't what it must be is refused with its name and why; nothing is
// guessed at or read from an inherited key.
import { INT32_MAX, INT32_MIN, MAX_TASK_SECONDS } from "../limits";
import { titleText } from "../titleText";

export class Refused extends Error {}

/** The most tasks one record may name: more than any queue the state file holds. */
export const MOST_TASKS = 100_000;
const MOST_ID_LENGTH = 200;
const MOST_TITLE_LENGTH = 10_000;
/** Wall-clock times from 2000 to 2200: anything else was never a clock reading. */
const EARLIEST_MS = Date.UTC(2000, 0, 1);
const LATEST_MS = Date.UTC(2200, 0, 1);

/** `body`'s own `key`; `name` is how a refusal calls it ("tasks[2].id"). */
export function field(body: Record<string, unknown>, key: string, name = key): unknown {
  if (!Object.hasOwn(body, key)) throw new Refused(`${name}: missing`);
  return body[key];
}

export function id(value: unknown, key: string): string {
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

export function ids(value: unknown, key: string): string[] {
  if (!Array.isArray(value) || value.length > MOST_TASKS) throw new Refused(`${key}: not a list of task ids`);
  return value.map((item, index) => id(item, `${key}[${index}]`));
}

export function title(value: unknown, key: string): string {
  if (typeof value !== "string" || value.length > MOST_TITLE_LENGTH || titleText(value).trim() === "")
    throw new Refused(`${key}: not a title`);
  return titleText(value);
}

/** A task's time as a change gives it: 1 s to the longest a task may be, or null for none where allowed. */
export function seconds(value: unknown, key: string, orNone = false): number | null {
  if (orNone && value === null) return null;
  if (typeof value !== "number" || !Number.isSafeInteger(value) || value < 1 || value > MAX_TASK_SECONDS)
    throw new Refused(`${key}: not a time from 1 to ${MAX_TASK_SECONDS} s`);
  return value;
}

/** A whole number the state file can hold. */
export function int32(value: unknown, key: string): number {
  if (typeof value !== "number" || !Number.isInteger(value) || value < INT32_MIN || value > INT32_MAX)
    throw new Refused(`${key}: not a whole number`);
  return value;
}

export function wallTime(value: unknown, key: string): number {
  if (typeof value !== "number" || !Number.isSafeInteger(value) || value < EARLIEST_MS || value > LATEST_MS)
    throw new Refused(`${key}: not a clock reading`);
  return value;
}

/** Short text with no control characters: a timestamp, a date. */
export function shortText(value: unknown, key: string): string {
  if (typeof value !== "string" || value.length > 40 || titleText(value) !== value)
    throw new Refused(`${key}: not a timestamp`);
  return value;
}

export function object(value: unknown, key: string): Record<string, unknown> {
  if (typeof value !== "object" || value === null || Array.isArray(value))
    throw new Refused(`${key}: not an object`);
  return value as Record<string, unknown>;
}

export function objects(value: unknown, key: string, mayBeEmpty = false): Record<string, unknown>[] {
  if (!Array.isArray(value) || (!mayBeEmpty && value.length === 0) || value.length > MOST_TASKS)
    throw new Refused(`${key}: not a list`);
  return value.map((item, index) => object(item, `${key}[${index}]`));
}
