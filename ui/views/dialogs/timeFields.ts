// The hours-and-minutes field rules of the editor and the add-time dialog.
import { splitHoursMinutes } from "../../engine/time";
import { t } from "../../i18n/translate";

export const EDITOR_LIMIT_MINUTES = 240;
export const ADD_TIME_LIMIT_MINUTES = 180;

export interface HoursMinutes {
  hours: number;
  minutes: number;
}

function whole(value: number): number {
  return Number.isFinite(value) ? Math.max(0, Math.floor(value)) : 0;
}

/** The editor's fields for a stored time: whole minutes, capped at 4 h. */
export function editorFieldsFor(seconds: number | undefined): HoursMinutes {
  const { hours, minutes } = splitHoursMinutes(seconds);
  const total = Math.min(EDITOR_LIMIT_MINUTES, whole(hours) * 60 + whole(minutes));
  return { hours: Math.floor(total / 60), minutes: total % 60 };
}

/** Text that is no number yet but becomes one as typing goes on: "", "-", "+", ".", "-.". */
export function isUnfinishedNumber(text: string): boolean {
  return /^\s*[+-]?\.?\s*$/.test(text);
}

/** A field's text as a number: empty is 0, anything else not a number is refused. */
export function readNumberField(text: string): number | null {
  if (text.trim() === "") return 0;
  const value = Number(text);
  return Number.isNaN(value) ? null : value;
}

/** An edit of the editor's hours or minutes field. */
export function editEditorField(
  current: HoursMinutes,
  field: keyof HoursMinutes,
  text: string,
): HoursMinutes {
  const value = readNumberField(text);
  if (value === null) return current;
  const next =
    field === "hours"
      ? { ...current, hours: Math.min(4, whole(value)) }
      : { ...current, minutes: Math.min(59, whole(value)) };
  return next.hours * 60 + next.minutes > EDITOR_LIMIT_MINUTES ? { hours: 4, minutes: 0 } : next;
}

/** An edit of the add-time dialog's fields: negative or non-numbers change nothing. */
export function editAddTimeField(
  current: HoursMinutes,
  field: keyof HoursMinutes,
  text: string,
): HoursMinutes {
  const value = readNumberField(text);
  if (value === null || !Number.isFinite(value) || value < 0) return current;
  return field === "hours"
    ? { ...current, hours: Math.min(3, Math.floor(value)) }
    : { ...current, minutes: Math.min(59, Math.floor(value)) };
}

/** "4h 00m." for 240 minutes. */
export function limitText(limitMinutes: number): string {
  return t("time.limit", {
    hours: Math.floor(limitMinutes / 60),
    minutes: String(limitMinutes % 60).padStart(2, "0"),
  });
}

/** "05m" or "1h 05m". */
export function pillText({ hours, minutes }: HoursMinutes): string {
  const padded = String(minutes).padStart(2, "0");
  return hours > 0
    ? t("time.pillHours", { hours, minutes: padded })
    : t("time.pillMinutes", { minutes: padded });
}

export type EditorCheck =
  { ok: true; title: string; seconds: number | undefined } | { ok: false; error: string };

/** The editor's confirm checks, in order. */
export function checkEditor(
  title: string,
  timeTicked: boolean,
  fields: HoursMinutes,
  requireTime: boolean,
): EditorCheck {
  const trimmed = title.trim();
  if (trimmed === "") return { ok: false, error: t("editor.titleRequired") };
  const seconds = (whole(fields.hours) * 60 + whole(fields.minutes)) * 60;
  if (timeTicked && seconds <= 0) return { ok: false, error: t("editor.positiveTime") };
  if (!timeTicked && requireTime) return { ok: false, error: t("editor.timeRequired") };
  return { ok: true, title: trimmed, seconds: timeTicked ? seconds : undefined };
}
