import { ModalDialog } from "../shared/ModalDialog";
import { useEffect, useState } from "react";
import {
  ADD_TIME_LIMIT_MINUTES,
  type HoursMinutes,
  editAddTimeField,
  limitText,
  pillText,
} from "./timeFields";
import { HoursMinutesFields } from "./HoursMinutesFields";
import "./Dialog.css";
import "./SmallDialogs.css";
import { t } from "../../i18n/translate";
import type { Task } from "../../engine/types";

const OPENING: HoursMinutes = { hours: 0, minutes: 5 };

export interface AddTimeDialogProps {
  open: boolean;
  /** The task the time goes to. */
  task: Task | undefined;
  onSubmit: (seconds: number) => void;
  onCancel: () => void;
}

export function AddTimeDialog({ open, task, onSubmit, onCancel }: AddTimeDialogProps) {
  const [fields, setFields] = useState(OPENING);
  useEffect(() => {
    if (open) setFields(OPENING);
  }, [open]);
  if (!open) return null;
  const total = fields.hours * 60 + fields.minutes;
  return (
    <ModalDialog
      overlayClassName="dialog-overlay dialog-overlay--add-time"
      className="dialog-card small-dialog add-time"
      labelledBy="add-time-heading"
      onEscape={onCancel}
    >
      <h2 id="add-time-heading" className="small-dialog__heading text-16">
        {t("addTime.heading")}
      </h2>
      {task && (
        <p className="small-dialog__text add-time__task text-14" dir="auto">
          {t("addTime.task", { title: task.title })}
        </p>
      )}
      {/* A task without time gets its first budget for nothing. */}
      {(task?.timeAssignedSeconds ?? 0) > 0 && (
        <p className="small-dialog__text text-14">{t("addTime.cost")}</p>
      )}
      <div className="add-time__row text-12">
        <span>{t("addTime.timeToAdd")}</span>
        <span className="add-time__pill">{pillText(fields)}</span>
      </div>
      <HoursMinutesFields
        fields={fields}
        maxHours={3}
        columnsClass="add-time__columns"
        labelClass="add-time__label text-12"
        onEdit={(field, text) => setFields((current) => editAddTimeField(current, field, text))}
      />
      <p className="add-time__note text-11">
        {t("addTime.maximum", { limit: limitText(ADD_TIME_LIMIT_MINUTES) })}
      </p>
      <div className="dialog-buttons">
        <button type="button" className="dialog-cancel text-14" onClick={onCancel}>
          {t("dialog.cancel")}
        </button>
        <button
          type="button"
          className="dialog-primary dialog-primary--coral text-14"
          disabled={total <= 0}
          onClick={() => onSubmit(Math.min(total, ADD_TIME_LIMIT_MINUTES) * 60)}
        >
          {t("addTime.heading")}
        </button>
      </div>
    </ModalDialog>
  );
}
