// The user's settings, kept by the host in a file of their own.
import type { HostBridge } from "./host";

export interface Settings {
  alertWhenTimeRunsOut: boolean;
  playSound: boolean;
  headsUpOneMinuteBefore: boolean;
  openWhereLastClosed: boolean;
}

export const DEFAULT_SETTINGS: Settings = {
  alertWhenTimeRunsOut: true,
  playSound: true,
  headsUpOneMinuteBefore: false,
  openWhereLastClosed: false,
};

export function loadSettings(host: HostBridge): Promise<Settings> {
  return host.invoke<Settings>("load_settings");
}

/** Saves all of them; resolves with what the host now has. */
export function saveSettings(host: HostBridge, settings: Settings): Promise<Settings> {
  return host.invoke<Settings>("save_settings", { settings: { ...settings } });
}
