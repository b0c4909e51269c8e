// Commands from the command line (`quorvelle add`, `status`...), which the
// host forwards from another process: each is carried out through the same
// operations the buttons use, and answered with an exit code and a text
// that the calling process prints.
import { COMMAND_LINES, EVENTS, LIMITS } from "../contract/contract";
import type { HostBridge } from "./host";
import { typedImportMessage } from "./importMessages";
import { addTasksFromText, type TaskAdder } from "./importText";
import { requestTaskIds } from "./requestTaskIds";
import { panelStatus, statusLine, statusObject } from "./panelStatus";
import { selectActiveTask } from "./state";
import type { AppState } from "./types";
import type { TimedForecast } from "./estimates/estimateRecord";
import { t } from "../i18n/translate";
import { logFailure } from "./failures";

export const COMMAND_LINE_EVENT = EVENTS.commandLine;

export interface CommandLineRequest {
  id: number;
  command: string;
  lines?: string[];
  json?: boolean;
  /** The task the tray's menu showed: the command acts on it alone. */
  taskId?: string;
  /** The caller's id for this change: sent again, it is applied once. */
  requestId?: string;
  /** `sync --name`: what the other machines call this one. */
  name?: string;
}

export interface CommandLineAnswer {
  exitCode: 0 | 1;
  output: string;
}

/** What the commands act through: the store's operations and the view's. */
export interface CommandTarget extends TaskAdder {
  readonly state: AppState;
  /** The user is away from the desktop (asleep, locked, idle). */
  readonly away: boolean;
  /** When the open tasks will be done, from the user's record; null while none has a time. */
  readonly forecast: TimedForecast | null;
  /** Brings the countdown up to now (a paced clock may be behind). */
  catchUp(): void;
  /** Resolves once the state is on disk; rejects with why not. */
  saveNow(): Promise<void>;
  completeActiveTask(): void;
  pauseTask(taskId: string): void;
  resumeTask(taskId: string): void;
  addTime(taskId: string, seconds: number): void;
  seeSpotlight(): void;
  enterFocusMode(): void;
  /** `quorvelle sync`: a folder, "" for off, or null for the status; or this machine's new name. */
  sync?(folder: string | null, name?: string): Promise<CommandLineAnswer>;
}

export function answerCommand(request: CommandLineRequest, target: CommandTarget): CommandLineAnswer {
  target.catchUp();
  const active = selectActiveTask(target.state);
  // A menu shown for a task that is no longer active (a second click on it
  // after the first completed it) must not act on the next one.
  if (request.taskId !== undefined && CHANGING.has(request.command) && active?.id !== request.taskId) {
    return { exitCode: 1, output: t("commands.noLongerActive") };
  }
  switch (request.command) {
    case "add": {
      const result = addTasksFromText(
        requestAdder(target, request.requestId),
        (request.lines ?? []).join("\n"),
      );
      return { exitCode: result.kind === "added" ? 0 : 1, output: typedImportMessage(result) };
    }
    case "status":
      return {
        exitCode: 0,
        output: request.json
          ? JSON.stringify(statusObject(target.state, target.away, target.forecast))
          : statusLine(target.state, target.away),
      };
    case "panel-status":
      return { exitCode: 0, output: JSON.stringify(panelStatus(target.state, target.away, target.forecast)) };
    case "complete":
      if (!active) return { exitCode: 1, output: t("commands.noActiveTask") };
      target.completeActiveTask();
      return { exitCode: 0, output: t("commands.completed", { title: active.title }) };
    case "pause":
      if (!active) return { exitCode: 1, output: t("commands.noActiveTask") };
      if (active.isPaused)
        return { exitCode: 0, output: t("commands.alreadyPaused", { title: active.title }) };
      target.pauseTask(active.id);
      return { exitCode: 0, output: t("commands.paused", { title: active.title }) };
    case "resume":
      if (!active) return { exitCode: 1, output: t("commands.noActiveTask") };
      if (!active.isPaused) return { exitCode: 0, output: t("commands.notPaused", { title: active.title }) };
      target.resumeTask(active.id);
      return { exitCode: 0, output: t("commands.resumed", { title: active.title }) };
    case "add-five-minutes":
      if (!active) return { exitCode: 1, output: t("commands.noActiveTask") };
      target.addTime(active.id, LIMITS.quickAddSeconds);
      return { exitCode: 0, output: t("commands.addedFiveMinutes", { title: active.title }) };
    case "spotlight":
      if (!active) return { exitCode: 1, output: t("commands.noActiveTask") };
      target.seeSpotlight();
      return { exitCode: 0, output: t("commands.spotlight", { title: active.title }) };
    case "focus":
      if (!active) return { exitCode: 1, output: t("commands.noActiveTask") };
      target.enterFocusMode();
      return { exitCode: 0, output: t("commands.focus", { title: active.title }) };
    default:
      return { exitCode: 1, output: t("commands.unknown", { command: request.command }) };
  }
}

/**
 * Adds with ids made from the request id, and not again when its first task
 * is already in the queue: the same request came before (the program may
 * have restarted since, so the host's memory of it is gone).
 */
function requestAdder(target: CommandTarget, requestId: string | undefined): TaskAdder {
  if (requestId === undefined) return target;
  return {
    addTasks(tasks) {
      const ids = requestTaskIds(requestId, tasks.length);
      if (target.state.tasks.some((task) => task.id === ids[0])) return true;
      return target.addTasks(tasks, ids);
    },
  };
}

/** Commands that change the tasks: acknowledged only once the change is on disk. */
// The command lines that change the tasks: answered once saved, with a request id.
const CHANGING = new Set(
  Object.entries(COMMAND_LINES).flatMap(([name, line]) =>
    typeof line === "object" && line.changesTasks ? [name] : [],
  ),
);

/** An add this long says on the caller's terminal that it is at work. */
export const PROGRESS_LINES = 1000;

/**
 * Carries out the command and answers once what it changed is saved: a
 * save that fails turns the answer into a failure, since nothing that
 * isn't on disk is acknowledged. `progress` tells the caller about a
 * long add before it starts.
 */
export async function answerOnceSaved(
  request: CommandLineRequest,
  target: CommandTarget,
  progress: (text: string) => void = () => {},
): Promise<CommandLineAnswer> {
  if (request.command === "sync") {
    if (!target.sync) return { exitCode: 1, output: t("commands.unknown", { command: request.command }) };
    return target.sync(request.lines?.[0] ?? null, request.name).catch((error: unknown) => ({
      exitCode: 1,
      output: t("sync.failed", { reason: String(error) }),
    }));
  }
  const lines = request.lines?.length ?? 0;
  if (request.command === "add" && lines >= PROGRESS_LINES) progress(t("commands.adding", { lines }));
  const answer = answerCommand(request, target);
  if (answer.exitCode !== 0 || !CHANGING.has(request.command)) return answer;
  try {
    await target.saveNow();
    return answer;
  } catch (error) {
    return { exitCode: 1, output: t("commands.saveFailed", { reason: String(error) }) };
  }
}

/** Sends the answer back; a failure to send is logged, the caller waits out its limit. */
export function sendAnswer(host: HostBridge, id: number, answer: CommandLineAnswer): void {
  host.invoke("answer_command_line", { id, ...answer }).catch(logFailure("Failed to answer a command line"));
}

/** Tells the caller the command is at work (printed on its standard error). */
export function sendProgress(host: HostBridge, id: number, output: string): void {
  host
    .invoke("command_line_progress", { id, output })
    .catch(logFailure("Failed to report a command line's progress"));
}
