import { type KeyboardEvent, useState } from "react";
import { type HoursMinutes, isUnfinishedNumber } from "./timeFields";
import { t } from "../../i18n/translate";

export interface HoursMinutesFieldsProps {
  fields: HoursMinutes;
  maxHours: number;
  /** Class names of the two-column row and of each label. */
  columnsClass: string;
  labelClass: string;
  /** Every edit, with the field's text: the dialog applies its own rules. */
  onEdit: (field: keyof HoursMinutes, text: string) => void;
}

/**
 * The "Hours" and "Minutes" number fields that the editor and Add Time share.
 *
 * Text fields with a numeric keyboard rather than `type="number"`: WebKit
 * reports a half-typed "-" in a number field as "", which would read as 0
 * and be written back before the digit comes. Here a field shows what was
 * typed while it can still become a number ("", "-", "."); any other edit
 * shows the value the dialog's rules made of it. Up and Down step by one.
 */
export function HoursMinutesFields({
  fields,
  maxHours,
  columnsClass,
  labelClass,
  onEdit,
}: HoursMinutesFieldsProps) {
  const [unfinished, setUnfinished] = useState<{ field: keyof HoursMinutes; text: string } | null>(null);
  const edit = (name: keyof HoursMinutes, text: string) => {
    setUnfinished(isUnfinishedNumber(text) ? { field: name, text } : null);
    onEdit(name, text);
  };
  const step = (name: keyof HoursMinutes, event: KeyboardEvent) => {
    const by = event.key === "ArrowUp" ? 1 : event.key === "ArrowDown" ? -1 : 0;
    if (by === 0) return;
    event.preventDefault();
    edit(name, String(Math.max(0, fields[name] + by)));
  };
  const field = (name: keyof HoursMinutes, label: string, max: number) => (
    <label className={labelClass}>
      {label}
      <input
        className="dialog-field app-region-no-drag"
        type="text"
        inputMode="numeric"
        autoComplete="off"
        aria-valuemin={0}
        aria-valuemax={max}
        aria-valuenow={fields[name]}
        role="spinbutton"
        value={unfinished?.field === name ? unfinished.text : String(fields[name])}
        onChange={(event) => edit(name, event.target.value)}
        onKeyDown={(event) => step(name, event)}
        onBlur={() => setUnfinished(null)}
      />
    </label>
  );
  return (
    <div className={columnsClass}>
      {field("hours", t("time.hours"), maxHours)}
      {field("minutes", t("time.minutes"), 59)}
    </div>
  );
}
