import { ModalDialog } from "../shared/ModalDialog";
import { useState } from "react";
import "./Dialog.css";
import "./SmallDialogs.css";

const PLACEHOLDER = [
  "Review presentation [00:45]",
  "Testing123; 15",
  "Email team",
  "Update documentation; 30",
].join("\n");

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
        Add Multiple Tasks
      </h2>
      <p className="small-dialog__text text-14">Enter tasks one per line. Supported formats:</p>
      <ul className="bulk-add__hints text-12">
        <li>• Task name [HH:MM] - e.g., "Write report [01:30]"</li>
        <li>• Task; x mins - e.g., "Testing123; 5"</li>
        <li>• Task name - e.g., "Call John" (no time)</li>
      </ul>
      <textarea
        className="dialog-field bulk-add__text app-region-no-drag"
        rows={8}
        placeholder={PLACEHOLDER}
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
          Cancel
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
          Add Tasks
        </button>
      </div>
    </ModalDialog>
  );
}
