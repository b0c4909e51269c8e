import { useCallback, useEffect, useState } from "react";

export const TOAST_MS = 3200;

/**
 * The toast's message: cleared 3200 ms after it was set. A different
 * message replaces the shown one and restarts the time; the same text again
 * changes nothing.
 */
export function useToast(): [string | null, (message: string) => void] {
  const [message, setMessage] = useState<string | null>(null);
  useEffect(() => {
    if (message === null) return;
    const timer = setTimeout(() => setMessage(null), TOAST_MS);
    return () => clearTimeout(timer);
  }, [message]);
  const show = useCallback((next: string) => setMessage(next), []);
  return [message, show];
}
