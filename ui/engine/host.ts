// The page's side of the host bridge: `__QUORVELLE__` (installed by
// bridge.ts over the host's channel, or a test's fake host) with types and
// one place to live. The names are the contract's.
import type { CommandCalls, EventName, WindowCalls } from "../contract/calls";
import type { PageCommand, WindowOperation } from "../contract/contract";

/** What host command `K` takes, and what it answers (from the contract). */
export type CommandArgs<K extends PageCommand> = CommandCalls[K]["args"];
export type CommandResult<K extends PageCommand> = CommandCalls[K]["result"];
type OperationArgs<K extends WindowOperation> = WindowCalls[K]["args"];
type OperationResult<K extends WindowOperation> = WindowCalls[K]["result"];
/** The arguments, which may be left out when none is required. */
type ArgsOf<A> = Record<never, never> extends A ? [args?: A] : [args: A];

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
 * Calls a host command, typed by its name from the contract. Resolves with
 * its result, or rejects with the host's failure text (a string).
 */
export function invoke<K extends PageCommand>(
  command: K,
  ...[args]: ArgsOf<CommandArgs<K>>
): Promise<CommandResult<K>> {
  try {
    return bridge().invoke(command, args ?? {}) as Promise<CommandResult<K>>;
  } catch (error) {
    return Promise.reject(error instanceof Error ? error.message : String(error));
  }
}

/** Subscribes to a host event; returns the function that unsubscribes. */
export function listen<T>(event: EventName, handler: (event: HostEvent<T>) => void): () => void {
  return bridge().listen(event, handler as (event: HostEvent<unknown>) => void);
}

/** The host calls the engine makes; the real bridge unless a test says otherwise. */
export interface HostBridge {
  invoke<K extends PageCommand>(command: K, ...args: ArgsOf<CommandArgs<K>>): Promise<CommandResult<K>>;
  listen<T>(event: EventName, handler: (event: HostEvent<T>) => void): () => void;
}

export const realHost: HostBridge = { invoke, listen };

function operate<K extends WindowOperation>(
  operation: K,
  ...[args]: ArgsOf<OperationArgs<K>>
): Promise<OperationResult<K>> {
  try {
    return bridge().window(operation, args ?? {}) as Promise<OperationResult<K>>;
  } catch (error) {
    return Promise.reject(error instanceof Error ? error.message : String(error));
  }
}

/** The current window's operations that the host allows. */
export const currentWindow = {
  setSize: (size: LogicalSize) => operate("set_size", { ...size }),
  setPosition: (position: LogicalPosition) => operate("set_position", { ...position }),
  outerPosition: () => operate("outer_position"),
  innerSize: () => operate("inner_size"),
  currentMonitor: () => operate("current_monitor"),
  isMaximized: () => operate("is_maximized"),
  canKeepOnTop: () => operate("can_keep_on_top"),
  minimize: () => operate("minimize"),
  toggleMaximize: () => operate("toggle_maximize"),
  close: () => operate("close"),
  startDragging: () => operate("start_dragging"),
};

/** Ends the program with `code`; a save still waiting is dropped. */
export function exitProcess(code: number): Promise<null> {
  return operate("exit", { code });
}

/** The attribute that marks an element as a window drag region. */
export const DRAG_REGION_ATTRIBUTE = "data-quorvelle-drag-region";
