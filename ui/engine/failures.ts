// A failed host call is handled one way: when the user should know, the view
// shows a toast; otherwise the log keeps it. Nothing fails in silence.

/** Writes a failure of `what` ("Failed to ...") to the log, with the host's text. */
export function logFailure(what: string): (error: unknown) => void {
  return (error: unknown) => console.error(what, error);
}
