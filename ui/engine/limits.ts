// The host stores times as signed 32-bit integers and refuses any document
// with a larger one, which would stop every later save. Every time the
// engine stores is therefore clamped into that range.
export const INT32_MIN = -2147483648;
export const INT32_MAX = 2147483647;

export function clampSeconds(seconds: number): number {
  return Math.min(INT32_MAX, Math.max(INT32_MIN, Math.trunc(seconds)));
}
