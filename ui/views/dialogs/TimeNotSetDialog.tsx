import { ModalDialog } from "../shared/ModalDialog";
import "./Dialog.css";
import "./SmallDialogs.css";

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
    >
      <h2 id="reminder-heading" className="reminder__heading text-18">
        Time not set
      </h2>
      <p className="small-dialog__text text-14">
        Time not set for current task{taskTitle ? `: "${taskTitle}"` : ""}. Please assign time.
      </p>
      <div className="reminder__buttons">
        <button type="button" className="reminder__set text-14" onClick={onSetTime}>
          Set Time
        </button>
        <button type="button" className="reminder__later text-14" onClick={onRemindLater}>
          Remind Me Later
        </button>
        <button type="button" className="reminder__close text-14" onClick={onCloseApp}>
          Close App
        </button>
      </div>
    </ModalDialog>
  );
}
