// Generated from src/contract/contract.json by scripts/generate-contract-types.mjs: do not edit.
import type { AwayEvent } from "../engine/away";
import type { AwayCause } from "../engine/awayReport";
import type { CommandLineRequest } from "../engine/commandLine";
import type { HistoryEntry, HistoryLoad } from "../engine/history";
import type { LogicalPosition, LogicalSize, MonitorInfo } from "../engine/host";
import type { PanelStatus } from "../engine/panelStatus";
import type { Settings } from "../engine/settings";
import type { SyncReading } from "../engine/sync/syncView";
import type { AppState } from "../engine/types";
import type { ClockKey } from "../views/spotlight/clockKey";

/** Each host command: what it takes and what it answers. */
export interface CommandCalls {
  load_state: { args: Record<never, never>; result: AppState };
  save_state: { args: { state: AppState }; result: AppState };
  start_fresh: { args: Record<never, never>; result: AppState };
  state_directory: { args: Record<never, never>; result: string };
  set_always_on_top: { args: { enabled: boolean }; result: null };
  enable_focus_mode: { args: Record<never, never>; result: null };
  disable_focus_mode: { args: Record<never, never>; result: null };
  shrink_to_corner: { args: Record<never, never>; result: null };
  set_see_through: { args: { enabled: boolean }; result: null };
  key_see_through_clock: { args: { key: ClockKey | null }; result: null };
  load_settings: { args: Record<never, never>; result: Settings };
  save_settings: { args: { settings: Settings }; result: Settings };
  show_alert: {
    args: { kind: "time-up" | "heads-up"; taskId: string; title: string; count: number; next: string | null };
    result: { shown: boolean; sounded: boolean };
  };
  withdraw_alert: { args: Record<never, never>; result: null };
  command_line_ready: { args: Record<never, never>; result: null };
  answer_command_line: { args: { id: number; exitCode: 0 | 1; output: string }; result: null };
  command_line_progress: { args: { id: number; output: string }; result: null };
  publish_status: { args: { status: PanelStatus }; result: null };
  take_view_notice: { args: Record<never, never>; result: string | null };
  append_history: { args: { events: HistoryEntry[] }; result: { written: number; refused: string[] } | null };
  load_history: { args: { since?: string }; result: HistoryLoad };
  pace_ticks: { args: { untilMs: number | null }; result: null };
  export_history_csv: { args: Record<never, never>; result: string | null };
  current_away: { args: Record<never, never>; result: { cause: AwayCause; at: number }[] };
  window_covered: { args: Record<never, never>; result: boolean };
  ready_for_sleep: { args: Record<never, never>; result: null };
  desktop_languages: { args: Record<never, never>; result: string[] };
  choose_sync_folder: { args: Record<never, never>; result: string | null };
  read_sync: { args: { known: Record<string, number> }; result: SyncReading };
  append_sync: { args: { lines: string[] }; result: { mirrored: boolean; problem: string | null } };
  tell_sync_damage: { args: { texts: string[] }; result: null };
  rename_sync_device: { args: { name: string }; result: null };
  write_sync_snapshot: { args: { name: string; text: string }; result: null };
  compact_sync_log: {
    args: { upTo: number; snapshot: string };
    result: { removed: string[]; problem: string | null };
  };
}

/** Each operation on the page's own window. */
export interface WindowCalls {
  scale_factor: { args: Record<never, never>; result: number };
  inner_position: { args: Record<never, never>; result: LogicalPosition };
  outer_position: { args: Record<never, never>; result: LogicalPosition };
  inner_size: { args: Record<never, never>; result: LogicalSize };
  outer_size: { args: Record<never, never>; result: LogicalSize };
  is_fullscreen: { args: Record<never, never>; result: boolean };
  is_minimized: { args: Record<never, never>; result: boolean };
  is_maximized: { args: Record<never, never>; result: boolean };
  is_focused: { args: Record<never, never>; result: boolean };
  is_decorated: { args: Record<never, never>; result: boolean };
  is_resizable: { args: Record<never, never>; result: boolean };
  is_maximizable: { args: Record<never, never>; result: boolean };
  is_minimizable: { args: Record<never, never>; result: boolean };
  is_closable: { args: Record<never, never>; result: boolean };
  is_visible: { args: Record<never, never>; result: boolean };
  can_keep_on_top: { args: Record<never, never>; result: boolean };
  title: { args: Record<never, never>; result: string };
  current_monitor: { args: Record<never, never>; result: MonitorInfo | null };
  primary_monitor: { args: Record<never, never>; result: MonitorInfo | null };
  available_monitors: { args: Record<never, never>; result: MonitorInfo[] };
  theme: { args: Record<never, never>; result: null };
  center: { args: Record<never, never>; result: null };
  maximize: { args: Record<never, never>; result: null };
  unmaximize: { args: Record<never, never>; result: null };
  toggle_maximize: { args: Record<never, never>; result: null };
  internal_toggle_maximize: { args: Record<never, never>; result: null };
  minimize: { args: Record<never, never>; result: null };
  unminimize: { args: Record<never, never>; result: null };
  show: { args: Record<never, never>; result: null };
  hide: { args: Record<never, never>; result: null };
  close: { args: Record<never, never>; result: null };
  set_always_on_top: { args: { enabled: boolean }; result: null };
  set_size: { args: { width: number; height: number }; result: null };
  set_position: { args: { x: number; y: number }; result: null };
  start_dragging: { args: Record<never, never>; result: null };
  exit: { args: { code: number }; result: null };
}

/** Each host event's name, by its key in the contract. */
export const EVENT_NAMES = {
  timerTick: "timer-tick",
  closeRequested: "close-requested",
  commandLine: "command-line",
  alertAction: "alert-action",
  stateFileKept: "state-file-kept",
  away: "away",
  statusWatch: "status-watch",
  syncFolderChanged: "sync-folder-changed",
  windowCovered: "window-covered",
} as const;

/** A host event's name. */
export type EventName = (typeof EVENT_NAMES)[keyof typeof EVENT_NAMES];

/** Each host event's payload, by the event's name. */
export interface EventPayloads {
  "timer-tick": number;
  "close-requested": null;
  "command-line": CommandLineRequest;
  "alert-action": { action: string; taskId: string; seconds?: number };
  "state-file-kept": { path: string; from: "backup" | "empty" };
  away: AwayEvent;
  "status-watch": { on: boolean };
  "sync-folder-changed": null;
  "window-covered": { covered: boolean };
}
