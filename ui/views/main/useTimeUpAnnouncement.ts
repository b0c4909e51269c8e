import { useEffect, useRef, useState } from "react";
import type { Task } from "../../engine/types";

/**
 * "Time's up: Write the report" when the clock strikes a task, for a live
 * region: the moment a task runs out is announced, not only drawn. Several
 * struck by one catch-up burst are announced together.
 */
export function useTimeUpAnnouncement(tasks: readonly Task[] | null): string {
  const [announcement, setAnnouncement] = useState("");
  const struck = useRef<Set<string> | null>(null);
  useEffect(() => {
    if (tasks === null) return; // not loaded yet
    const now = new Set(tasks.filter((task) => task.status === "struck").map((task) => task.id));
    const before = struck.current;
    struck.current = now;
    if (before === null) return; // what was struck before the state arrived is old news
    const newly = tasks.filter((task) => now.has(task.id) && !before.has(task.id));
    if (newly.length === 1) setAnnouncement(`Time's up: ${newly[0]!.title}`);
    if (newly.length > 1) setAnnouncement(`${newly.length} tasks ran out of time`);
  }, [tasks]);
  return announcement;
}
