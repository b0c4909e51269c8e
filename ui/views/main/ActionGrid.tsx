import { memo, useEffect, useRef, useState } from "react";
import { useFittedLabels } from "../shared/useFittedLabels";
import { useMenuKeyboard } from "../shared/useMenuKeyboard";
import "./ActionGrid.css";
import { t } from "../../i18n/translate";

export interface ActionGridProps {
  canComplete: boolean;
  canAddTime: boolean;
  onAddTask: () => void;
  onComplete: () => void;
  onAddTime: () => void;
  onEnterTasks: () => void;
  onFileChosen: (files: FileList | null, clearSelection: () => void) => void;
}

export const ActionGrid = memo(function ActionGrid(props: ActionGridProps) {
  const [uploadMenuOpen, setUploadMenuOpen] = useState(false);
  const uploadCell = useRef<HTMLDivElement>(null);
  const chooser = useRef<HTMLInputElement>(null);
  const grid = useRef<HTMLDivElement>(null);
  useFittedLabels(grid);

  const menuItems: [string, () => void][] = [
    [t("actions.uploadFile"), () => chooser.current?.click()],
    [t("actions.enterTasks"), props.onEnterTasks],
  ];

  // A press anywhere outside the upload cell closes its menu.
  useEffect(() => {
    if (!uploadMenuOpen) return;
    const closeOutside = (event: MouseEvent) => {
      if (!uploadCell.current?.contains(event.target as Node)) setUploadMenuOpen(false);
    };
    document.addEventListener("mousedown", closeOutside);
    return () => document.removeEventListener("mousedown", closeOutside);
  }, [uploadMenuOpen]);

  return (
    <div className="action-grid" ref={grid}>
      <button type="button" className="action action--add text-12" onClick={props.onAddTask} data-fit>
        {t("actions.addTask")}
      </button>
      <div className="action-grid__upload" ref={uploadCell}>
        {uploadMenuOpen && <UploadMenu items={menuItems} onDismiss={() => setUploadMenuOpen(false)} />}
        <button
          type="button"
          className="action action--upload text-12"
          data-fit
          aria-haspopup="menu"
          aria-expanded={uploadMenuOpen}
          onClick={() => setUploadMenuOpen((open) => !open)}
        >
          {t("actions.upload")}
        </button>
        <input
          ref={chooser}
          type="file"
          accept=".txt,.csv"
          hidden
          onChange={(event) => {
            const input = event.currentTarget;
            props.onFileChosen(input.files, () => {
              input.value = "";
            });
          }}
        />
      </div>
      <button
        type="button"
        className="action action--complete text-12"
        data-fit
        disabled={!props.canComplete}
        onClick={props.onComplete}
      >
        {t("actions.complete")}
      </button>
      <button
        type="button"
        className="action action--add-time text-12"
        data-fit
        disabled={!props.canAddTime}
        onClick={props.onAddTime}
      >
        {t("actions.addTime")}
      </button>
    </div>
  );
});

function UploadMenu({ items, onDismiss }: { items: [string, () => void][]; onDismiss: () => void }) {
  const menu = useRef<HTMLDivElement>(null);
  const onKeyDown = useMenuKeyboard(menu, onDismiss);
  return (
    <div
      ref={menu}
      className="upload-menu"
      role="menu"
      aria-label={t("actions.uploadMenu")}
      onKeyDown={onKeyDown}
    >
      {items.map(([label, choose]) => (
        <button
          key={label}
          type="button"
          role="menuitem"
          className="upload-menu__item text-14"
          onClick={() => {
            onDismiss();
            choose();
          }}
        >
          {label}
        </button>
      ))}
    </div>
  );
}
