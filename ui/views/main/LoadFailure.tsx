import { useEffect, useState } from "react";
import type { HostBridge } from "../../engine/host";
import { t, tRich } from "../../i18n/translate";
import { dragRegion } from "../chrome/dragRegion";
import "./StateNotices.css";
import { logFailure } from "../../engine/failures";

export interface LoadFailureProps {
  host: HostBridge;
  reason: string;
  onStartFresh: () => void;
  onQuit: () => void;
}

/**
 * Neither the task file nor its backup could be read. Nothing is saved
 * until the user chooses: starting afresh keeps both files aside.
 */
export function LoadFailure({ host, reason, onStartFresh, onQuit }: LoadFailureProps) {
  const [directory, setDirectory] = useState<string | null>(null);
  useEffect(() => {
    host.invoke("state_directory").then(setDirectory, logFailure("Failed to find the data directory"));
  }, [host]);
  return (
    <div className="load-failure" role="alertdialog" aria-labelledby="load-failure-heading" {...dragRegion}>
      <div className="load-failure__card">
        <h1 id="load-failure-heading" className="load-failure__heading">
          {t("loadFailure.heading")}
        </h1>
        <p className="load-failure__reason">{reason}</p>
        {directory !== null && (
          <p className="load-failure__where">
            {tRich("loadFailure.where", {
              directory,
              code: (chunks) => <code key="directory">{chunks}</code>,
            })}
          </p>
        )}
        <div className="load-failure__actions">
          <button type="button" className="load-failure__button" onClick={onQuit}>
            {t("loadFailure.quit")}
          </button>
          <button
            type="button"
            className="load-failure__button load-failure__button--primary"
            onClick={onStartFresh}
            autoFocus
          >
            {t("loadFailure.startFresh")}
          </button>
        </div>
      </div>
    </div>
  );
}
