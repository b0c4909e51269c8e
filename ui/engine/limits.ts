import { LIMITS } from "../contract/contract";

// The host stores times as signed 32-bit integers and refuses any document
// with a larger one, which would stop every later save. Every time the
// engine stores is therefore clamped into that range.
export const INT32_MIN = -2147483648;
export const INT32_MAX = 2147483647;

export function clampSeconds(seconds: number): number {
  return Math.min(INT32_MAX, Math.max(INT32_MIN, Math.trunc(seconds)));
}

/**
 * The longest a task's time may be (366 days), wherever the time comes from:
 * the editor, typed or imported lines, the command line, Add Time, the
 * alert's and the tray's "+5 min". A longer one is cut to it.
 */
export const MAX_TASK_SECONDS = LIMITS.taskSeconds;

export function clampTaskSeconds(seconds: number): number {
  return Number.isNaN(seconds) ? 0 : Math.min(MAX_TASK_SECONDS, Math.max(0, Math.trunc(seconds)));
}

/** The most the host writes or reads as a state file (64 MiB). */
export const MAX_STATE_FILE_BYTES = LIMITS.stateFileBytes;
// The host writes its own pretty form; this much room covers the
// difference from JSON.stringify's and the save's stamp.
const STATE_FILE_MARGIN_BYTES = 256 * 1024;

/** Whether the host can save `state` and load it again. */
export function fitsInStateFile(state: unknown): boolean {
  const text = JSON.stringify(state, null, 2);
  // Cheap first: every UTF-16 unit is at most 3 bytes of UTF-8.
  if (text.length * 3 <= MAX_STATE_FILE_BYTES - STATE_FILE_MARGIN_BYTES) return true;
  return new TextEncoder().encode(text).length <= MAX_STATE_FILE_BYTES - STATE_FILE_MARGIN_BYTES;
}
