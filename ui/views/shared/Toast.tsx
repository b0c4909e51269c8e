import "./Toast.css";

/**
 * The toast, in a live region that is always there, so that a screen reader
 * announces each message as it appears.
 */
export function Toast({ message }: { message: string | null }) {
  return (
    <div className="toast-region" role="status" aria-live="polite">
      {message !== null && <div className="toast text-14">{message}</div>}
    </div>
  );
}
