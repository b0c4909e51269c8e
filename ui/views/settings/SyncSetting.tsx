import { useSyncExternalStore } from "react";
import type { HostBridge } from "../../engine/host";
import { logFailure } from "../../engine/failures";
import type { Settings } from "../../engine/settings";
import { syncLine } from "../../engine/sync/syncLine";
import { NO_SYNC, type SyncSession } from "../../engine/sync/syncSession";
import { t } from "../../i18n/translate";
import { useMinutes } from "./useMinutes";

const noSync = () => () => {};

/** Where the queue is kept in step with the user's other machines, and how that goes. */
export function SyncSetting({
  settings,
  onChange,
  host,
  sync,
}: {
  settings: Settings | null;
  onChange: (changes: Partial<Settings>) => void;
  host: HostBridge;
  sync?: SyncSession;
}) {
  const view = useSyncExternalStore(sync?.subscribe ?? noSync, () => sync?.status ?? NO_SYNC);
  const folder = settings?.syncFolder ?? "";
  const choose = () => {
    host.invoke("choose_sync_folder").then((chosen) => {
      if (chosen) onChange({ syncFolder: chosen });
    }, logFailure("Failed to choose the sync folder"));
  };
  const shown = view.folder === folder && folder !== "";
  const now = useMinutes(shown && view.lastChange !== null);
  return (
    <fieldset className="settings__sync" disabled={settings === null}>
      <legend className="text-14">{t("sync.heading")}</legend>
      <p className="settings__hint text-11" aria-live="polite">
        {folder === "" ? t("sync.off") : shown ? syncLine(view, now) : folder}
      </p>
      {shown && view.problem !== null && (
        <p className="settings__problem text-12" role="alert">
          {t("sync.problem", { problem: view.problem })}
        </p>
      )}
      {shown && view.waitingFor.length > 0 && (
        <p className="settings__problem text-12">
          {t("sync.waiting", { devices: view.waitingFor.join(", ") })}
        </p>
      )}
      {shown && view.damaged.length > 0 && (
        <p className="settings__problem text-12" title={view.damaged.join("\n")}>
          {t("sync.damaged", { count: view.damaged.length })}
        </p>
      )}
      <div className="settings__sync-buttons">
        <button type="button" className="dialog-cancel text-12" onClick={choose}>
          {t("sync.choose")}
        </button>
        {folder !== "" && (
          <button
            type="button"
            className="dialog-cancel text-12"
            onClick={() => onChange({ syncFolder: "" })}
          >
            {t("sync.turnOff")}
          </button>
        )}
      </div>
    </fieldset>
  );
}
