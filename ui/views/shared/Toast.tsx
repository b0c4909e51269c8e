import "./Toast.css";

export interface ToastAction {
  /** What the toast says, and its button. */
  message: string;
  label: string;
  onAct: () => void;
}

/**
 * The toast, in a live region that is always there, so that a screen reader
 * announces each message as it appears. An offer with a button (Undo) stands
 * beneath the message when both are up.
 */
export function Toast({ message, action = null }: { message: string | null; action?: ToastAction | null }) {
  return (
    <div className="toast-region" role="status" aria-live="polite">
      {message !== null && <div className="toast text-14">{message}</div>}
      {action !== null && (
        <div className="toast toast--action text-14">
          <span>{action.message}</span>
          <button type="button" className="toast__button text-14" onClick={action.onAct}>
            {action.label}
          </button>
        </div>
      )}
    </div>
  );
}
