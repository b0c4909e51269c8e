import { useEffect, useRef } from "react";
import {
  COMMAND_LINE_EVENT,
  type CommandLineRequest,
  type CommandTarget,
  answerOnceSaved,
  sendAnswer,
  sendProgress,
} from "../../engine/commandLine";
import { type HostBridge, realHost } from "../../engine/host";
import type { EstimateRecord } from "../../engine/estimates/estimateRecord";
import type { TaskStore } from "../../engine/store";
import type { SyncSession } from "../../engine/sync/syncSession";
import { t } from "../../i18n/translate";
import { logFailure } from "../../engine/failures";

/**
 * Answers the command lines forwarded to this program once the state is
 * there (or couldn't be loaded: then every command is refused), and tells
 * the host it listens, which sends those that waited.
 */
export function useCommandLine(
  target: CommandTarget,
  ready: boolean,
  loadFailure: string | null,
  host: HostBridge = realHost,
): void {
  const latest = useRef({ target, loadFailure });
  latest.current = { target, loadFailure };
  const listening = ready || loadFailure !== null;
  useEffect(() => {
    if (!listening) return;
    let stop: () => void;
    try {
      stop = host.listen<CommandLineRequest>(COMMAND_LINE_EVENT, ({ payload }) => {
        if (typeof payload?.id !== "number") return;
        const { target: current, loadFailure: failure } = latest.current;
        const id = payload.id;
        if (failure !== null) {
          sendAnswer(host, id, { exitCode: 1, output: t("commands.loadFailed", { reason: failure }) });
          return;
        }
        void answerOnceSaved(payload, current, (text) => sendProgress(host, id, text)).then((answer) =>
          sendAnswer(host, id, answer),
        );
      });
    } catch (error) {
      logFailure("Failed to listen for command lines")(error);
      return;
    }
    host.invoke("command_line_ready").catch(logFailure("Failed to take command lines"));
    return stop;
  }, [listening, host]);
}

/** What a command line acts on: the store, and the spotlight for `spotlight` and `focus`. */
export function storeCommandTarget(
  store: TaskStore,
  spotlight: { seeSpotlight(): void; enterFocusMode(): Promise<void> | void },
  estimates?: EstimateRecord,
  sync?: SyncSession,
): CommandTarget {
  return {
    get state() {
      return store.state;
    },
    get away() {
      return store.getSnapshot().away;
    },
    get forecast() {
      return estimates?.forecast(store.state.tasks) ?? null;
    },
    catchUp: () => store.catchUp(),
    addTasks: (tasks, ids) => store.addTasks(tasks, ids),
    saveNow: () => store.saveNow(),
    completeActiveTask: () => store.completeActiveTask(),
    pauseTask: (id) => store.pauseTask(id),
    resumeTask: (id) => store.resumeTask(id),
    addTime: (id, seconds) => store.addTime(id, seconds),
    seeSpotlight: () => spotlight.seeSpotlight(),
    enterFocusMode: () => void spotlight.enterFocusMode(),
    sync: sync && ((folder, name) => sync.command(folder, name)),
  };
}
