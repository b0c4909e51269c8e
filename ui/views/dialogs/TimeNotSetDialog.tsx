import { ModalDialog } from "../shared/ModalDialog";
import "./Dialog.css";
import "./SmallDialogs.css";
import { t } from "../../i18n/translate";

export interface TimeNotSetDialogProps {
  open: boolean;
  taskTitle: string | undefined;
  onSetTime: () => void;
  onRemindLater: () => void;
  onCloseApp: () => void;
}

export function TimeNotSetDialog({
  open,
  taskTitle,
  onSetTime,
  onRemindLater,
  onCloseApp,
}: TimeNotSetDialogProps) {
  if (!open) return null;
  return (
    <ModalDialog
      overlayClassName="dialog-overlay dialog-overlay--reminder"
      className="dialog-card small-dialog reminder"
      labelledBy="reminder-heading"
      layer="reminder"
    >
      <h2 id="reminder-heading" className="reminder__heading text-18">
        {t("timeNotSet.heading")}
      </h2>
      <p className="small-dialog__text text-14">
        {taskTitle ? t("timeNotSet.textWithTitle", { title: taskTitle }) : t("timeNotSet.text")}
      </p>
      <div className="reminder__buttons">
        <button type="button" className="reminder__set text-14" onClick={onSetTime}>
          {t("timeNotSet.setTime")}
        </button>
        <button type="button" className="reminder__later text-14" onClick={onRemindLater}>
          {t("timeNotSet.later")}
        </button>
        <button type="button" className="reminder__close text-14" onClick={onCloseApp}>
          {t("timeNotSet.closeApp")}
        </button>
      </div>
    </ModalDialog>
  );
}
