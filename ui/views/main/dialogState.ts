// Which dialog the main view shows: at most one at a time, since each
// covers the controls that open the others. The edit confirmation rides on
// the editor it belongs to.
import type { Task } from "../../engine/types";

export interface PendingEdit {
  taskId: string;
  title: string;
  seconds: number | undefined;
}

export type DialogState =
  | { kind: "none" }
  | { kind: "editor"; mode: "create" }
  | { kind: "editor"; mode: "edit"; task: Task; pendingEdit: PendingEdit | null }
  | { kind: "addTime" }
  | { kind: "bulkAdd" }
  | { kind: "confirmDelete"; taskIds: string[] };

export type DialogAction =
  | { type: "create" }
  | { type: "edit"; task: Task }
  | { type: "confirmEdit"; edit: PendingEdit }
  | { type: "cancelEditConfirmation" }
  | { type: "addTime" }
  | { type: "bulkAdd" }
  | { type: "confirmDelete"; taskIds: string[] }
  | { type: "close" };

export const NO_DIALOG: DialogState = { kind: "none" };

export function dialogReducer(state: DialogState, action: DialogAction): DialogState {
  switch (action.type) {
    case "create":
      return { kind: "editor", mode: "create" };
    case "edit":
      return { kind: "editor", mode: "edit", task: action.task, pendingEdit: null };
    case "confirmEdit":
      return state.kind === "editor" && state.mode === "edit"
        ? { ...state, pendingEdit: action.edit }
        : state;
    case "cancelEditConfirmation":
      return state.kind === "editor" && state.mode === "edit" ? { ...state, pendingEdit: null } : state;
    case "addTime":
      return { kind: "addTime" };
    case "bulkAdd":
      return { kind: "bulkAdd" };
    case "confirmDelete":
      return { kind: "confirmDelete", taskIds: action.taskIds };
    case "close":
      return NO_DIALOG;
  }
}

/** Dialogs that take typing: the Delete key leaves the list alone while one is open. */
export function takesInput(state: DialogState): boolean {
  return state.kind !== "none";
}
