import { ModalDialog } from "../shared/ModalDialog";
import "./Dialog.css";
import "./SmallDialogs.css";
import { t } from "../../i18n/translate";

export interface ConfirmDialogProps {
  message: string;
  onYes: () => void;
  onNo: () => void;
}

/**
 * A yes/no question in the page's own look, above the editor. In-page rather
 * than the web view's native dialog: a native one would open as a separate
 * decorated window outside this frameless, pinned one.
 */
export function ConfirmDialog({ message, onYes, onNo }: ConfirmDialogProps) {
  return (
    <ModalDialog
      overlayClassName="dialog-overlay dialog-overlay--confirm"
      className="dialog-card small-dialog confirm"
      role="alertdialog"
      labelledBy="confirm-message"
      onEscape={onNo}
    >
      <p id="confirm-message" className="small-dialog__text text-14">
        {message}
      </p>
      <div className="dialog-buttons">
        <button type="button" className="dialog-cancel text-14" onClick={onNo}>
          {t("dialog.no")}
        </button>
        <button type="button" className="dialog-primary dialog-primary--coral text-14" onClick={onYes}>
          {t("dialog.yes")}
        </button>
      </div>
    </ModalDialog>
  );
}
