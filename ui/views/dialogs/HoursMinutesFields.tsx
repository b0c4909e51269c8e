import type { HoursMinutes } from "./timeFields";

export interface HoursMinutesFieldsProps {
  fields: HoursMinutes;
  maxHours: number;
  /** Class names of the two-column row and of each label. */
  columnsClass: string;
  labelClass: string;
  /** Every edit, with the field's text: the dialog applies its own rules. */
  onEdit: (field: keyof HoursMinutes, text: string) => void;
}

/** The "Hours" and "Minutes" number fields that the editor and Add Time share. */
export function HoursMinutesFields({
  fields,
  maxHours,
  columnsClass,
  labelClass,
  onEdit,
}: HoursMinutesFieldsProps) {
  const field = (name: keyof HoursMinutes, label: string, max: number) => (
    <label className={labelClass}>
      {label}
      <input
        className="dialog-field app-region-no-drag"
        type="number"
        min={0}
        max={max}
        value={fields[name]}
        onChange={(event) => onEdit(name, event.target.value)}
      />
    </label>
  );
  return (
    <div className={columnsClass}>
      {field("hours", "Hours", maxHours)}
      {field("minutes", "Minutes", 59)}
    </div>
  );
}
