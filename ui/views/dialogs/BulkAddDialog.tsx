import { ModalDialog } from "../shared/ModalDialog";
import { useState } from "react";
import "./Dialog.css";
import "./SmallDialogs.css";
import { t } from "../../i18n/translate";

export interface BulkAddDialogProps {
  open: boolean;
  onSubmit: (text: string) => void;
  onCancel: () => void;
}

export function BulkAddDialog({ open, onSubmit, onCancel }: BulkAddDialogProps) {
  const [text, setText] = useState("");
  if (!open) return null;
  return (
    <ModalDialog
      overlayClassName="dialog-overlay dialog-overlay--bulk-add"
      className="dialog-card small-dialog bulk-add"
      labelledBy="bulk-add-heading"
    >
      <h2 id="bulk-add-heading" className="small-dialog__heading text-16">
        {t("bulkAdd.heading")}
      </h2>
      <p className="small-dialog__text text-14">{t("bulkAdd.intro")}</p>
      <ul className="bulk-add__hints text-12">
        <li>{t("bulkAdd.hintClock")}</li>
        <li>{t("bulkAdd.hintMinutes")}</li>
        <li>{t("bulkAdd.hintNoTime")}</li>
      </ul>
      <textarea
        className="dialog-field bulk-add__text app-region-no-drag"
        rows={8}
        placeholder={t("bulkAdd.placeholder")}
        value={text}
        onChange={(event) => setText(event.target.value)}
      />
      <div className="dialog-buttons">
        <button
          type="button"
          className="dialog-cancel text-14"
          onClick={() => {
            setText("");
            onCancel();
          }}
        >
          {t("dialog.cancel")}
        </button>
        <button
          type="button"
          className="dialog-primary dialog-primary--aqua text-14"
          disabled={text.trim() === ""}
          onClick={() => {
            onSubmit(text);
            setText("");
          }}
        >
          {t("bulkAdd.addTasks")}
        </button>
      </div>
    </ModalDialog>
  );
}
