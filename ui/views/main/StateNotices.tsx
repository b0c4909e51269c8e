import { type ReactNode, memo } from "react";
import type { KeptFile } from "../../engine/store";
import "./StateNotices.css";
import { t } from "../../i18n/translate";
import { useTooltip } from "../shared/useTooltip";

export interface StateNoticesProps {
  saveFailure: string | null;
  keptFile: KeptFile | null;
  onDismissKeptFile: () => void;
  /** The desktop can't keep the window on top: said once, until dismissed. */
  cannotKeepOnTop?: boolean;
  onDismissCannotKeepOnTop?: () => void;
}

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
        aria-label={t("notices.dismiss")}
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
  const tip = useTooltip();
  if (saveFailure === null && keptFile === null && !cannotKeepOnTop) return null;
  return (
    <div className="state-notices">
      {saveFailure !== null && (
        <p className="state-notice state-notice--error" role="alert">
          {t("notices.saveFailed", { reason: saveFailure })}
        </p>
      )}
      {keptFile !== null && (
        <DismissibleNotice onDismiss={onDismissKeptFile}>
          <p title={tip(keptFile.path)}>
            {t(keptFile.from === "backup" ? "notices.damagedRestored" : "notices.damagedEmpty", {
              file: fileName(keptFile.path),
            })}
          </p>
        </DismissibleNotice>
      )}
      {cannotKeepOnTop && (
        <DismissibleNotice onDismiss={onDismissCannotKeepOnTop}>
          <p>{t("notices.cannotKeepOnTop")}</p>
        </DismissibleNotice>
      )}
    </div>
  );
});
