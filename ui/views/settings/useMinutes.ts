import { useEffect, useState } from "react";

// "last change from laptop 3 min ago" moves on while the panel is open: the
// time read again each minute, and only while the line says how long ago.
export function useMinutes(counting: boolean): number {
  const [now, setNow] = useState(Date.now);
  useEffect(() => {
    if (!counting) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 60_000);
    return () => clearInterval(timer);
  }, [counting]);
  return now;
}
