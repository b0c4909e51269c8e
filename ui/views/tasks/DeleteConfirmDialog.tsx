import { ModalDialog } from "../shared/ModalDialog";
import "./DeleteConfirmDialog.css";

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
    >
      <h2 id="delete-confirm-heading" className="delete-confirm__heading text-18">
        Confirm Deletion
      </h2>
      <p className="delete-confirm__text text-14">
        Are you sure you want to delete <strong>{count} tasks</strong>? This action cannot be undone.
      </p>
      <div className="delete-confirm__buttons">
        <button type="button" className="delete-confirm__cancel text-14" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="delete-confirm__delete text-14" onClick={onConfirm}>
          Delete {count} Tasks
        </button>
      </div>
    </ModalDialog>
  );
}
