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
import { t } from "../../i18n/translate";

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
      console.error("Failed to listen for command lines", error);
      return;
    }
    host.invoke("command_line_ready").catch((error: unknown) => {
      console.error("Failed to take command lines", error);
    });
    return stop;
  }, [listening, host]);
}
