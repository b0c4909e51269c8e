// The main view's dialogs: the task editor (with its confirmation), Add
// Time, bulk add, the delete confirmation, and the Settings and History
// panels. Which one is open is dialogState's; what each does on submit is
// here.
import type { Dispatch } from "react";
import type { HostBridge } from "../../engine/host";
import { typedImportMessage } from "../../engine/importMessages";
import { addTasksFromText } from "../../engine/importText";
import type { TaskStore } from "../../engine/store";
import type { RemovedTask, Task } from "../../engine/types";
import { t } from "../../i18n/translate";
import { AddTimeDialog } from "../dialogs/AddTimeDialog";
import { BulkAddDialog } from "../dialogs/BulkAddDialog";
import { ConfirmDialog } from "../dialogs/ConfirmDialog";
import { TaskEditorDialog } from "../dialogs/TaskEditorDialog";
import { HistoryView } from "../history/HistoryView";
import { SettingsDialog } from "../settings/SettingsDialog";
import { DeleteConfirmDialog } from "../tasks/DeleteConfirmDialog";
import type { DialogAction, DialogState, PendingEdit } from "./dialogState";
import type { EstimateRecord } from "../../engine/estimates/estimateRecord";
import type { SyncSession } from "../../engine/sync/syncSession";
import { useEstimateHints } from "../dialogs/useEstimateHints";

export interface TaskDialogsProps {
  dialog: DialogState;
  dispatchDialog: Dispatch<DialogAction>;
  store: TaskStore;
  /** The task Add Time adds to. */
  addTimeTarget: Task | undefined;
  /** A new task must have a time: it would be the next to count. */
  needsTimeForNext: boolean;
  showToast: (message: string) => void;
  onTimeAdded: () => void;
  /** The tasks a confirmed delete took, as they were and where they stood. */
  onDeleted: (removed: readonly RemovedTask[]) => void;
  settingsOpen: boolean;
  onCloseSettings: () => void;
  historyOpen: boolean;
  onCloseHistory: () => void;
  host: HostBridge;
  /** The user's record, for the editor's hint. */
  estimates?: EstimateRecord;
  sync?: SyncSession;
}

export function TaskDialogs({
  dialog,
  dispatchDialog,
  store,
  addTimeTarget,
  needsTimeForNext,
  showToast,
  onTimeAdded,
  onDeleted,
  settingsOpen,
  onCloseSettings,
  historyOpen,
  onCloseHistory,
  host,
  estimates,
  sync,
}: TaskDialogsProps) {
  const close = () => dispatchDialog({ type: "close" });
  const editor = dialog.kind === "editor" ? dialog : null;
  const calibration = useEstimateHints(editor !== null, estimates, host);
  const applyEdit = (edit: PendingEdit) => {
    store.updateTask(edit.taskId, edit.title, edit.seconds);
    close();
  };
  const submitEditor = (title: string, seconds: number | undefined) => {
    if (editor === null) return;
    if (editor.mode === "create") {
      store.addTask(title, seconds);
      close();
      return;
    }
    const edit = { taskId: editor.task.id, title, seconds };
    // More time than the task had asks first: it may cost a point.
    if ((seconds ?? 0) > (editor.task.timeAssignedSeconds ?? 0)) {
      dispatchDialog({ type: "confirmEdit", edit });
    } else {
      applyEdit(edit);
    }
  };
  const submitAddTime = (seconds: number) => {
    if (!addTimeTarget) return;
    store.addTime(addTimeTarget.id, seconds);
    close();
    onTimeAdded();
  };
  const confirmDelete = (ids: string[]) => {
    onDeleted(store.deleteTasks(ids));
    close();
  };

  return (
    <>
      <TaskEditorDialog
        open={editor !== null}
        mode={editor?.mode ?? "create"}
        heading={editor?.mode === "edit" ? t("editor.editHeading") : t("editor.addHeading")}
        subtitle={editor?.mode === "edit" ? t("editor.editSubtitle") : t("editor.addSubtitle")}
        initialTitle={editor?.mode === "edit" ? editor.task.title : ""}
        initialSeconds={editor?.mode === "edit" ? editor.task.timeAssignedSeconds : undefined}
        requireTime={editor?.mode === "create" && needsTimeForNext}
        calibration={calibration}
        onSubmit={submitEditor}
        onCancel={close}
      />
      {editor?.mode === "edit" && editor.pendingEdit !== null && (
        <ConfirmDialog
          message={t("editor.confirmAddTime")}
          onYes={() => applyEdit(editor.pendingEdit!)}
          onNo={() => dispatchDialog({ type: "cancelEditConfirmation" })}
        />
      )}
      <AddTimeDialog
        open={dialog.kind === "addTime"}
        task={addTimeTarget}
        onSubmit={submitAddTime}
        onCancel={close}
      />
      <BulkAddDialog
        open={dialog.kind === "bulkAdd"}
        onSubmit={(text) => {
          const result = addTasksFromText(store, text);
          showToast(typedImportMessage(result));
          if (result.kind === "added") close();
        }}
        onCancel={close}
      />
      {dialog.kind === "confirmDelete" && (
        <DeleteConfirmDialog
          count={dialog.taskIds.length}
          onCancel={close}
          onConfirm={() => confirmDelete(dialog.taskIds)}
        />
      )}
      <SettingsDialog open={settingsOpen} onClose={onCloseSettings} host={host} sync={sync} />
      <HistoryView open={historyOpen} onClose={onCloseHistory} host={host} />
    </>
  );
}
