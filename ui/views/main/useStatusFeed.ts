import { useEffect } from "react";
import { type HostBridge, realHost } from "../../engine/host";
import { STATUS_WATCH_EVENT, StatusFeed } from "../../engine/panelStatus";
import type { EstimateRecord } from "../../engine/estimates/estimateRecord";
import type { TaskStore } from "../../engine/store";
import { logFailure } from "../../engine/failures";

/**
 * Feeds the panel status to the host while it says someone follows it,
 * once the tasks are loaded (never the empty queue before them). The host
 * says it again each time the page starts taking command lines.
 */
export function useStatusFeed(
  store: TaskStore,
  hydrated: boolean,
  host: HostBridge = realHost,
  estimates?: EstimateRecord,
): void {
  useEffect(() => {
    if (!hydrated) return;
    const feed = new StatusFeed(host, {
      get state() {
        return store.state;
      },
      get away() {
        return store.getSnapshot().away;
      },
      get forecast() {
        return estimates?.forecast(store.state.tasks) ?? null;
      },
      subscribe: store.subscribe,
    });
    let stop: () => void;
    try {
      stop = host.listen<{ on?: unknown }>(STATUS_WATCH_EVENT, ({ payload }) =>
        feed.watch(payload?.on === true),
      );
    } catch (error) {
      logFailure("Failed to listen for the status watch")(error);
      return;
    }
    return () => {
      stop();
      feed.stop();
    };
  }, [store, hydrated, host, estimates]);
}
