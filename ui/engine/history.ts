// The history: what happened to each task, kept by the host in a log that
// outlives the tasks themselves (history.jsonl). The page says what each
// change meant; the host stamps and appends it. Figures per day are drawn
// from the log in the user's local time.
import { LIMITS } from "../contract/contract";
import type { HostBridge } from "./host";
import type { ChangeOutcome } from "./outcome";
import type { Task } from "./types";
import { logFailure } from "./failures";

export type HistoryEventKind =
  | "completed"
  | "ran_out"
  | "time_added"
  | "deleted"
  /** A delete undone: the task is back. */
  | "restored"
  | "away"
  | "time_given_back"
  /** Of two edits of one field on two machines, the one that lost: its title, or its budget. */
  | "edit_lost";

/** What the page sends; the host adds the time. */
export interface HistoryEntry {
  taskId: string;
  title: string;
  /** The task's budget at that moment, and how much of it was used. */
  budgetSeconds: number;
  usedSeconds: number;
  kind: HistoryEventKind;
  /** Time added: this time's amount. Otherwise all the time ever added to the task. */
  addedSeconds: number;
  scoreChange: number;
  /** "away": when the absence began and ended (UTC), why, and whether its time was given back. */
  from?: string;
  until?: string;
  cause?: "sleep" | "lock" | "idle" | "clock";
  givenBack?: boolean;
  /** "time_given_back": the clock's strike of the task, and its point, were undone. */
  strikeUndone?: boolean;
  /** Done on another of the user's machines: its name, the record it came in ("<id>:<seq>"), and its time. */
  device?: string;
  syncRecord?: string;
  at?: string;
}

export interface HistoryEvent extends HistoryEntry {
  /** UTC, "2026-12-17T06:50:00.123Z". */
  at: string;
}

/** All the time ever added to a task: its budget less this is its first estimate. */
export function addedOverLife(task: Task): number {
  return task.history.reduce(
    (sum, entry) => sum + (entry.type === "add_time" ? (entry.amountSeconds ?? 0) : 0),
    0,
  );
}

function budgetOf(task: Task): number {
  return task.timeAssignedSeconds ?? 0;
}

function usedOf(task: Task): number {
  return Math.max(0, budgetOf(task) - (task.remainingSeconds ?? budgetOf(task)));
}

/** The longest title the log keeps, in bytes of UTF-8, as the host counts. */
export const MAX_HISTORY_TITLE_BYTES = LIMITS.historyTextBytes;

/** `title` cut at a character to fit the log, ending in "…"; whole when it fits. */
export function historyTitle(title: string): string {
  // At most 3 bytes of UTF-8 per UTF-16 unit: most titles need no count.
  if (title.length * 3 <= MAX_HISTORY_TITLE_BYTES) return title;
  const encoder = new TextEncoder();
  if (encoder.encode(title).length <= MAX_HISTORY_TITLE_BYTES) return title;
  const room = MAX_HISTORY_TITLE_BYTES - 3; // "…" is 3 bytes
  let bytes = 0;
  let end = 0;
  for (const character of title) {
    const size = encoder.encode(character).length;
    if (bytes + size > room) break;
    bytes += size;
    end += character.length;
  }
  return title.slice(0, end) + "\u2026";
}

function entry(task: Task, kind: HistoryEventKind, fields: Partial<HistoryEntry>): HistoryEntry {
  return {
    taskId: task.id,
    title: historyTitle(task.title),
    budgetSeconds: budgetOf(task),
    usedSeconds: usedOf(task),
    kind,
    addedSeconds: addedOverLife(task),
    scoreChange: 0,
    ...fields,
  };
}

/** The history entries of what one applied action did: none for most. */
export function historyEntriesFor(outcome: ChangeOutcome): HistoryEntry[] {
  const entries = outcome.struck.map((t) =>
    entry(t, "ran_out", { usedSeconds: budgetOf(t), scoreChange: 1 }),
  );
  if (outcome.completed) {
    entries.push(entry(outcome.completed, "completed", { scoreChange: outcome.scoreChange }));
  }
  if (outcome.added) {
    const { before, after, seconds } = outcome.added;
    entries.push(
      entry(after, "time_added", {
        usedSeconds: usedOf(before),
        addedSeconds: seconds,
        scoreChange: outcome.scoreChange,
      }),
    );
  }
  for (const task of outcome.deleted) entries.push(entry(task, "deleted", {}));
  for (const task of outcome.restored) entries.push(entry(task, "restored", {}));
  for (const { task, seconds, strikeUndone } of outcome.givenBack) {
    entries.push(
      entry(task, "time_given_back", {
        usedSeconds: seconds,
        scoreChange: strikeUndone ? -1 : 0,
        strikeUndone,
      }),
    );
  }
  return entries;
}

/** The most events one call may carry: the host refuses a longer one whole. */
export const HISTORY_EVENTS_PER_CALL = LIMITS.historyEventsPerCall;

/**
 * Writes the entries of a save that has returned, in turns of at most
 * what the host takes at once (a delete of 20,000 tasks keeps every entry).
 * A failure is reported once and that turn's entries dropped: retrying
 * could only hold back every later entry, and the tasks themselves are
 * saved.
 */
export async function writeHistory(host: HostBridge, events: readonly HistoryEntry[]): Promise<void> {
  for (let at = 0; at < events.length; at += HISTORY_EVENTS_PER_CALL) {
    try {
      const answer = await host.invoke("append_history", {
        events: events.slice(at, at + HISTORY_EVENTS_PER_CALL),
      });
      if (answer && answer.refused.length > 0) console.error("History entries left out", answer.refused);
    } catch (error) {
      logFailure("Failed to write the history")(error);
    }
  }
}

// ----- Figures -----

export interface DaySummary {
  /** Local date, "2026-12-17". */
  date: string;
  doneByHand: number;
  ranOut: number;
  /** The finished tasks' first estimates, and the time they took. */
  budgetedSeconds: number;
  usedSeconds: number;
  /** Time used beyond the first estimates. */
  overrunSeconds: number;
  score: number;
}

export interface FinishedTask {
  at: string;
  title: string;
  kind: "completed" | "ran_out";
  estimateSeconds: number;
  usedSeconds: number;
  /** Finished on another of the user's machines: its name. */
  device?: string;
}

/** A local date as "YYYY-MM-DD". */
export function localDay(time: Date): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${time.getFullYear()}-${pad(time.getMonth() + 1)}-${pad(time.getDate())}`;
}

/** Local midnight `daysBack` days before `now`'s day (safe across clock changes). */
export function startOfLocalDay(now: Date, daysBack = 0): Date {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() - daysBack);
}

/** The earliest time the view needs, as the log writes times. */
export function historySince(now: Date, days = 7): string {
  return startOfLocalDay(now, days - 1).toISOString();
}

/** A finished task's first estimate: its budget less all the time added to it. */
export function estimateOf(event: HistoryEvent): number {
  return Math.max(0, event.budgetSeconds - event.addedSeconds);
}

export function isFinished(event: HistoryEvent): event is HistoryEvent & { kind: "completed" | "ran_out" } {
  return event.kind === "completed" || event.kind === "ran_out";
}

/**
 * The events the figures count: a run-out that was given back (the clock
 * ran the task out while the user was away, and they took the time back)
 * is left out, and so is the give-back's point, as if neither happened.
 */
export function countedEvents(events: readonly HistoryEvent[]): HistoryEvent[] {
  const undone = new Set<HistoryEvent>();
  const lastRanOut = new Map<string, HistoryEvent[]>();
  for (const event of events) {
    if (event.kind === "ran_out") {
      lastRanOut.set(event.taskId, [...(lastRanOut.get(event.taskId) ?? []), event]);
    } else if (event.kind === "time_given_back" && event.strikeUndone) {
      const ranOut = lastRanOut.get(event.taskId)?.pop();
      if (ranOut) {
        undone.add(ranOut);
        undone.add(event);
      }
    }
  }
  return events.filter((event) => !undone.has(event));
}

/** Today and the days before it, oldest first, `days` in all. */
export function summarizeDays(events: readonly HistoryEvent[], now: Date, days = 7): DaySummary[] {
  const summaries = new Map<string, DaySummary>();
  for (let back = days - 1; back >= 0; back--) {
    const date = localDay(startOfLocalDay(now, back));
    summaries.set(date, {
      date,
      doneByHand: 0,
      ranOut: 0,
      budgetedSeconds: 0,
      usedSeconds: 0,
      overrunSeconds: 0,
      score: 0,
    });
  }
  for (const event of countedEvents(events)) {
    const day = summaries.get(localDay(new Date(event.at)));
    if (!day) continue;
    day.score += event.scoreChange;
    if (!isFinished(event)) continue;
    if (event.kind === "completed") day.doneByHand += 1;
    else day.ranOut += 1;
    const estimate = estimateOf(event);
    day.budgetedSeconds += estimate;
    day.usedSeconds += event.usedSeconds;
    day.overrunSeconds += Math.max(0, event.usedSeconds - estimate);
  }
  return [...summaries.values()];
}

/** Today's finished tasks, latest first. */
export function finishedToday(events: readonly HistoryEvent[], now: Date): FinishedTask[] {
  const today = localDay(now);
  return (
    countedEvents(events)
      .filter(isFinished)
      .filter((event) => localDay(new Date(event.at)) === today)
      .map((event, index) => ({
        index,
        task: {
          at: event.at,
          title: event.title,
          kind: event.kind as FinishedTask["kind"],
          estimateSeconds: estimateOf(event),
          usedSeconds: event.usedSeconds,
          ...(event.device !== undefined && { device: event.device }),
        },
      }))
      // Newest first; another machine's events come in later than they happened.
      .sort((a, b) => (a.task.at < b.task.at ? 1 : a.task.at > b.task.at ? -1 : b.index - a.index))
      .map(({ task }) => task)
  );
}

export interface HistoryLoad {
  events: HistoryEvent[];
  skipped: number;
}

export function loadHistory(host: HostBridge, since: string): Promise<HistoryLoad> {
  return host.invoke("load_history", { since });
}

/** Asks where to save, writes the CSV there; the path, or null when cancelled. */
export function exportHistoryCsv(host: HostBridge): Promise<string | null> {
  return host.invoke("export_history_csv");
}
