import { ModalDialog } from "../shared/ModalDialog";
import "./DeleteConfirmDialog.css";
import { t, tRich } from "../../i18n/translate";

export interface DeleteConfirmDialogProps {
  count: number;
  onCancel: () => void;
  onConfirm: () => void;
}

// Neither the overlay nor a key closes it: only its two buttons.
export function DeleteConfirmDialog({ count, onCancel, onConfirm }: DeleteConfirmDialogProps) {
  return (
    <ModalDialog
      overlayClassName="delete-confirm"
      className="delete-confirm__card"
      labelledBy="delete-confirm-heading"
      layer="confirm"
    >
      <h2 id="delete-confirm-heading" className="delete-confirm__heading text-18">
        {t("deleteDialog.heading")}
      </h2>
      <p className="delete-confirm__text text-14">
        {tRich("deleteDialog.text", { count, strong: (chunks) => <strong key="count">{chunks}</strong> })}
      </p>
      <div className="delete-confirm__buttons">
        <button type="button" className="delete-confirm__cancel text-14" onClick={onCancel}>
          {t("dialog.cancel")}
        </button>
        <button type="button" className="delete-confirm__delete text-14" onClick={onConfirm}>
          {t("deleteDialog.delete", { count })}
        </button>
      </div>
    </ModalDialog>
  );
}
