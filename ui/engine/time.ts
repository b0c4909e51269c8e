// Time formatting shared by the views and dialogs, and the page's timestamp.

/** UTC ISO-8601 with milliseconds and Z: the page form of every timestamp. */
export function pageTimestamp(epochMs: number): string {
  return new Date(epochMs).toISOString();
}

function wholeSeconds(seconds: number): number {
  return Math.max(0, Math.floor(seconds));
}

/** Minutes:seconds with at least two digits each; "---" for no time. */
export function formatClock(seconds: number | undefined | null): string {
  if (typeof seconds !== "number" || Number.isNaN(seconds)) return "---";
  const s = wholeSeconds(seconds);
  const minutes = Math.floor(s / 60);
  return `${String(minutes).padStart(2, "0")}:${String(s % 60).padStart(2, "0")}`;
}

/** Whole hours and minutes; leftover seconds are dropped. */
export function splitHoursMinutes(seconds: number | undefined | null): {
  hours: number;
  minutes: number;
} {
  if (typeof seconds !== "number" || Number.isNaN(seconds) || seconds === 0) {
    return { hours: 0, minutes: 0 };
  }
  const s = wholeSeconds(seconds);
  return { hours: Math.floor(s / 3600), minutes: Math.floor((s % 3600) / 60) };
}

/** (hours x 60 + minutes) x 60, each part whole and at least 0. */
export function hoursMinutesToSeconds(hours: number, minutes: number): number {
  const part = (value: number) => (Number.isFinite(value) ? Math.max(0, Math.floor(value)) : 0);
  return (part(hours) * 60 + part(minutes)) * 60;
}
