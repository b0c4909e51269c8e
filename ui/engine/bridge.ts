// The page's end of the host bridge, installed before anything calls the
// host (main.tsx):
//
//   window.__QUORVELLE__.invoke(command, args)   -> Promise of the result
//   window.__QUORVELLE__.window(operation, args) -> Promise of the result
//   window.__QUORVELLE__.listen(event, handler)  -> unsubscribe function
//
// Both calls go over WebKit's one message channel as {kind, name, args: JSON
// text} and are answered with {ok: result} or {error: text} as JSON text: the promise
// resolves with the result or rejects with the text, exactly once. The host
// delivers events by calling window.__QUORVELLE_DELIVER__(event, payload).
import {
  BRIDGE_CHANNEL,
  BRIDGE_GLOBAL,
  DELIVER_FUNCTION,
  type PageCommand,
  type WindowOperation,
} from "../contract/contract";
import type { HostEvent, InjectedBridge } from "./host";

export { BRIDGE_CHANNEL };

interface PageCall {
  kind: "command" | "window";
  name: string;
  args: string;
}

interface ReplyChannel {
  postMessage(message: PageCall): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, ReplyChannel | undefined> };
    __QUORVELLE_DELIVER__?: (event: string, payload: unknown) => void;
  }
}

// The host sends the envelope as JSON text, parsed here: built as objects
// in the host's own script context, a big result (the saved state) cost the
// host's main thread its parse and its memory a heap of garbage.
function settle(reply: unknown): unknown {
  const answer: unknown = typeof reply === "string" ? JSON.parse(reply) : reply;
  if (answer !== null && typeof answer === "object" && "error" in answer) throw answer.error;
  return answer === null || answer === undefined ? null : (answer as { ok?: unknown }).ok;
}

/**
 * Installs the bridge over the host's channel; false when there is no host
 * (a browser) or a bridge is already there (a test's fake host).
 */
export function installBridge(target: Window = window): boolean {
  const channel = target.webkit?.messageHandlers?.[BRIDGE_CHANNEL];
  if (BRIDGE_GLOBAL in target || !channel) return false;

  // Every call settles: a bad name or arguments that can't be sent as JSON
  // (a BigInt, a cycle) reject at once instead of throwing at the caller.
  const call = (kind: PageCall["kind"], name: unknown, args: unknown): Promise<unknown> => {
    let text: string | undefined;
    try {
      if (typeof name !== "string") throw new TypeError(`a ${kind} name must be text`);
      text = JSON.stringify(args ?? {});
      if (typeof text !== "string") throw new TypeError("the arguments can't be sent as JSON");
    } catch (error) {
      return Promise.reject(error instanceof Error ? error.message : String(error));
    }
    return channel.postMessage({ kind, name, args: text }).then(settle);
  };

  const listeners = new Map<string, Set<(event: HostEvent<unknown>) => void>>();
  const bridge: InjectedBridge = Object.freeze({
    invoke: (command: PageCommand, args?: Record<string, unknown>) => call("command", command, args),
    window: (operation: WindowOperation, args?: Record<string, unknown>) => call("window", operation, args),
    listen(event: string, handler: (event: HostEvent<unknown>) => void) {
      const entry = (e: HostEvent<unknown>) => handler(e);
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(entry);
      return () => void listeners.get(event)?.delete(entry);
    },
  });
  Object.defineProperty(target, BRIDGE_GLOBAL, { value: bridge });
  Object.defineProperty(target, DELIVER_FUNCTION, {
    value(event: string, payload: unknown) {
      for (const handler of [...(listeners.get(event) ?? [])]) {
        try {
          handler({ event, payload });
        } catch (error) {
          console.error(error);
        }
      }
    },
  });
  return true;
}
