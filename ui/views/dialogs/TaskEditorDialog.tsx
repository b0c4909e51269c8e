import { useEffect, useState } from "react";
import { ModalDialog } from "../shared/ModalDialog";
import {
  EDITOR_LIMIT_MINUTES,
  type HoursMinutes,
  checkEditor,
  editEditorField,
  editorFieldsFor,
  limitText,
} from "./timeFields";
import { HoursMinutesFields } from "./HoursMinutesFields";
import { EstimateHint } from "./EstimateHint";
import type { Calibration } from "../../engine/estimates/calibration";
import "./Dialog.css";
import "./TaskEditorDialog.css";
import { t } from "../../i18n/translate";

export interface TaskEditorDialogProps {
  open: boolean;
  mode: "create" | "edit";
  heading: string;
  subtitle?: string;
  initialTitle?: string;
  initialSeconds?: number;
  requireTime?: boolean;
  confirmLabel?: string;
  /** The user's record, for the hint under the time fields; null hides it. */
  calibration?: Calibration | null;
  onSubmit: (title: string, seconds: number | undefined) => void;
  onCancel: () => void;
}

export function TaskEditorDialog(props: TaskEditorDialogProps) {
  const { open, initialTitle = "", initialSeconds, requireTime = false } = props;
  const [title, setTitle] = useState(initialTitle);
  const [fields, setFields] = useState<HoursMinutes>(editorFieldsFor(initialSeconds));
  const [timeTicked, setTimeTicked] = useState(initialSeconds !== undefined);
  // What the user set by hand, and whether the fields now hold the hint's
  // time instead: the hint keeps resting on the former.
  const [ownFields, setOwnFields] = useState<HoursMinutes>(editorFieldsFor(initialSeconds));
  const [hintUsed, setHintUsed] = useState(false);
  const [error, setError] = useState<string | null>(null);

  // Every opening, and every change of what it opens with, starts afresh.
  useEffect(() => {
    if (!open) return;
    setTitle(initialTitle);
    setFields(editorFieldsFor(initialSeconds));
    setOwnFields(editorFieldsFor(initialSeconds));
    setHintUsed(false);
    setTimeTicked(initialSeconds !== undefined);
    setError(null);
  }, [open, initialTitle, initialSeconds]);

  if (!open) return null;
  const confirm = () => {
    const checked = checkEditor(title, timeTicked, fields, requireTime);
    if (!checked.ok) {
      setError(checked.error);
      return;
    }
    setError(null);
    props.onSubmit(checked.title, checked.seconds);
  };

  return (
    <ModalDialog
      overlayClassName="dialog-overlay dialog-overlay--editor"
      className="dialog-card editor"
      labelledBy="editor-heading"
      onEscape={props.onCancel}
    >
      <header className="editor__header app-region-no-drag">
        <h2 id="editor-heading" className="editor__heading modal-heading">
          {props.heading}
        </h2>
        {props.subtitle && <p className="editor__subtitle modal-subtitle">{props.subtitle}</p>}
      </header>
      <div className="editor__body">
        <label className="editor__label modal-label">
          {t("editor.taskTitle")}
          <textarea
            className="dialog-field editor__title"
            rows={3}
            placeholder={t("editor.placeholder")}
            value={title}
            onChange={(event) => setTitle(event.target.value)}
          />
        </label>
        <div className="editor__time-row">
          <label className="editor__toggle modal-label">
            <input
              id="edit-modal-time-toggle"
              type="checkbox"
              checked={timeTicked}
              onChange={(event) => setTimeTicked(event.target.checked)}
            />
            {t("editor.attachTime")}
          </label>
          <span className="editor__required text-12">
            {requireTime ? t("editor.timeRequiredYes") : t("editor.timeRequiredOptional")}
          </span>
        </div>
        {timeTicked && (
          <div className="editor__time">
            <HoursMinutesFields
              fields={fields}
              maxHours={4}
              columnsClass="editor__columns"
              labelClass="editor__label modal-label"
              onEdit={(field, text) => {
                const edited = editEditorField(fields, field, text);
                setFields(edited);
                setOwnFields(edited);
                setHintUsed(false);
              }}
            />
            <p className="editor__note modal-subtitle">
              {t("editor.maximum", { limit: limitText(EDITOR_LIMIT_MINUTES) })}
            </p>
            {props.calibration && (
              <EstimateHint
                calibration={props.calibration}
                seconds={(ownFields.hours * 60 + ownFields.minutes) * 60}
                used={hintUsed}
                mostMinutes={EDITOR_LIMIT_MINUTES}
                onUse={(minutes) => {
                  setFields(editorFieldsFor(minutes * 60));
                  setHintUsed(true);
                }}
              />
            )}
          </div>
        )}
        {error && <p className="editor__error text-14">{error}</p>}
      </div>
      <footer className="dialog-buttons editor__footer app-region-no-drag">
        <button type="button" className="dialog-cancel text-12" onClick={props.onCancel}>
          {t("dialog.cancel")}
        </button>
        <button type="button" className="dialog-primary dialog-primary--coral text-12" onClick={confirm}>
          {props.confirmLabel ?? (props.mode === "create" ? t("editor.addTask") : t("editor.saveChanges"))}
        </button>
      </footer>
    </ModalDialog>
  );
}
