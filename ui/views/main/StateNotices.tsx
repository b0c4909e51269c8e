import { type ReactNode, memo } from "react";
import type { KeptFile } from "../../engine/store";
import "./StateNotices.css";

export interface StateNoticesProps {
  saveFailure: string | null;
  keptFile: KeptFile | null;
  onDismissKeptFile: () => void;
  /** The desktop can't keep the window on top: said once, until dismissed. */
  cannotKeepOnTop?: boolean;
  onDismissCannotKeepOnTop?: () => void;
}

export const CANNOT_KEEP_ON_TOP =
  "This desktop doesn't let programs keep a window on top of others, so Quorvelle's window can be covered.";

function fileName(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

function DismissibleNotice({ children, onDismiss }: { children: ReactNode; onDismiss?: () => void }) {
  return (
    <div className="state-notice" role="status">
      {children}
      <button
        type="button"
        className="state-notice__dismiss app-region-no-drag"
        aria-label="Dismiss"
        onClick={onDismiss}
      >
        ×
      </button>
    </div>
  );
}

/** What the user must know about the task file: a failing save, a damaged file kept aside. */
export const StateNotices = memo(function StateNotices({
  saveFailure,
  keptFile,
  onDismissKeptFile,
  cannotKeepOnTop = false,
  onDismissCannotKeepOnTop,
}: StateNoticesProps) {
  if (saveFailure === null && keptFile === null && !cannotKeepOnTop) return null;
  return (
    <div className="state-notices">
      {saveFailure !== null && (
        <p className="state-notice state-notice--error" role="alert">
          Couldn't save your tasks: {saveFailure}
        </p>
      )}
      {keptFile !== null && (
        <DismissibleNotice onDismiss={onDismissKeptFile}>
          <p title={keptFile.path}>
            Your task file was damaged and is kept as {fileName(keptFile.path)}.{" "}
            {keptFile.from === "backup"
              ? "Your tasks were restored from the backup."
              : "There was no backup to restore, so the list started empty."}
          </p>
        </DismissibleNotice>
      )}
      {cannotKeepOnTop && (
        <DismissibleNotice onDismiss={onDismissCannotKeepOnTop}>
          <p>{CANNOT_KEEP_ON_TOP}</p>
        </DismissibleNotice>
      )}
    </div>
  );
});
