// The user's settings, kept by the host in a file of their own.
import { SETTING_DEFAULTS } from "../contract/contract";
import type { HostBridge } from "./host";

export interface Settings {
  alertWhenTimeRunsOut: boolean;
  playSound: boolean;
  headsUpOneMinuteBefore: boolean;
  openWhereLastClosed: boolean;
  /** While the user is away: pause the active task, rather than keep counting. */
  pauseWhileAway: boolean;
  /** How long without input at the desktop counts as away. */
  awayAfterMinutes: number;
  /** An icon with the time left in the desktop's tray, where it has one. */
  showTrayIcon: boolean;
  /** Under the editor's time fields, how long tasks of that size really took. */
  showEstimateHints: boolean;
  /** The interface's language as a BCP 47 tag; "" follows the desktop's. */
  language: string;
  /** The folder a file-sync engine shares between the user's machines; "" is no sync. */
  syncFolder: string;
}

/** The contract's defaults, as the host's are. */
export const DEFAULT_SETTINGS: Settings = { ...SETTING_DEFAULTS };

export function loadSettings(host: HostBridge): Promise<Settings> {
  return host.invoke("load_settings");
}

/** Saves all of them; resolves with what the host now has. */
export function saveSettings(host: HostBridge, settings: Settings): Promise<Settings> {
  return host.invoke("save_settings", { settings: { ...settings } });
}
