// The sync line, as the settings panel and `quorvelle sync --status` say it:
// "Sync folder ~/Sync/Quorvelle: 2 other devices, last change from laptop
// 3 min ago".
import { t } from "../../i18n/translate";
import type { SyncView } from "./syncView";

/** "3 min ago", "2 h ago", "4 days ago": how long since `atMs`. */
export function agoText(atMs: number, nowMs: number): string {
  const minutes = Math.max(0, Math.floor((nowMs - atMs) / 60_000));
  if (minutes === 0) return t("sync.justNow");
  if (minutes < 60) return t("sync.minutesAgo", { minutes });
  const hours = Math.floor(minutes / 60);
  if (hours < 48) return t("sync.hoursAgo", { hours });
  return t("sync.daysAgo", { days: Math.floor(hours / 24) });
}

export function syncLine(view: SyncView, nowMs: number): string {
  const folder = view.folderShown;
  const devices = view.otherDevices;
  if (devices === 0) return t("sync.lineAlone", { folder });
  if (view.lastChange === null) return t("sync.line", { folder, devices });
  return t("sync.lineWithChange", {
    folder,
    devices,
    device: view.lastChange.device,
    ago: agoText(view.lastChange.atMs, nowMs),
  });
}
