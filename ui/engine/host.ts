// The page's side of the host bridge: `__QUORVELLE__` (installed by
// bridge.ts over the host's channel, or a test's fake host) with types and
// one place to live. The names are the contract's.
import type { PageCommand, WindowOperation } from "../contract/contract";

/** An event pushed by the host, such as "timer-tick" with its payload. */
export interface HostEvent<T> {
  event: string;
  payload: T;
}

/** The monitor that holds a window; size and position are physical pixels. */
export interface MonitorInfo {
  name: string | null;
  size: { width: number; height: number };
  position: { x: number; y: number };
  scaleFactor: number;
}

/** Logical (device-independent) units. */
export interface LogicalSize {
  width: number;
  height: number;
}
export interface LogicalPosition {
  x: number;
  y: number;
}

export interface InjectedBridge {
  invoke(command: PageCommand, args?: Record<string, unknown>): Promise<unknown>;
  window(operation: WindowOperation, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: HostEvent<unknown>) => void): () => void;
}

declare global {
  interface Window {
    __QUORVELLE__?: InjectedBridge;
  }
}

function bridge(): InjectedBridge {
  const injected = window.__QUORVELLE__;
  if (!injected) throw new Error("the host bridge is not available");
  return injected;
}

/**
 * Calls a host command. Resolves with its result, or rejects with the
 * host's failure text (a string).
 */
export function invoke<T>(command: PageCommand, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return bridge().invoke(command, args) as Promise<T>;
  } catch (error) {
    return Promise.reject(error instanceof Error ? error.message : String(error));
  }
}

/** Subscribes to a host event; returns the function that unsubscribes. */
export function listen<T>(event: string, handler: (event: HostEvent<T>) => void): () => void {
  return bridge().listen(event, handler as (event: HostEvent<unknown>) => void);
}

/** The host calls the engine makes; the real bridge unless a test says otherwise. */
export interface HostBridge {
  invoke<T>(command: PageCommand, args?: Record<string, unknown>): Promise<T>;
  listen<T>(event: string, handler: (event: HostEvent<T>) => void): () => void;
}

export const realHost: HostBridge = { invoke, listen };

function operate<T>(operation: WindowOperation, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return bridge().window(operation, args) as Promise<T>;
  } catch (error) {
    return Promise.reject(error instanceof Error ? error.message : String(error));
  }
}

/** The current window's operations that the host allows. */
export const currentWindow = {
  setSize: (size: LogicalSize) => operate<null>("set_size", { ...size }),
  setPosition: (position: LogicalPosition) => operate<null>("set_position", { ...position }),
  outerPosition: () => operate<LogicalPosition>("outer_position"),
  innerSize: () => operate<LogicalSize>("inner_size"),
  currentMonitor: () => operate<MonitorInfo | null>("current_monitor"),
  isMaximized: () => operate<boolean>("is_maximized"),
  canKeepOnTop: () => operate<boolean>("can_keep_on_top"),
  minimize: () => operate<null>("minimize"),
  toggleMaximize: () => operate<null>("toggle_maximize"),
  close: () => operate<null>("close"),
  startDragging: () => operate<null>("start_dragging"),
};

/** Ends the program with `code`; a save still waiting is dropped. */
export function exitProcess(code: number): Promise<null> {
  return operate<null>("exit", { code });
}

/** The attribute that marks an element as a window drag region. */
export const DRAG_REGION_ATTRIBUTE = "data-quorvelle-drag-region";
