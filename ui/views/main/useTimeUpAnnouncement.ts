import { useEffect, useRef, useState } from "react";
import type { Task } from "../../engine/types";

/**
 * "Time's up: Write the report" when the clock strikes a task, for a live
 * region: the moment a task runs out is announced, not only drawn. Several
 * struck by one catch-up burst are announced together.
 *
 * The tasks are looked through only when a completion was counted, never on
 * an ordinary tick: what was struck after the latest strike seen is new.
 */
export function useTimeUpAnnouncement(tasks: readonly Task[] | null, completions: number): string {
  const [announcement, setAnnouncement] = useState("");
  const latestSeen = useRef<string | null>(null);
  const current = useRef(tasks);
  current.current = tasks;
  const loaded = tasks !== null;
  useEffect(() => {
    const all = current.current;
    if (all === null) return; // not loaded yet
    const struck = all.filter((task) => task.status === "struck" && task.completedAt !== undefined);
    const before = latestSeen.current;
    latestSeen.current = struck.reduce(
      (latest, task) => (task.completedAt! > latest ? task.completedAt! : latest),
      before ?? "",
    );
    if (before === null) return; // what was struck before the state arrived is old news
    const newly = struck.filter((task) => task.completedAt! > before);
    if (newly.length === 1) setAnnouncement(`Time's up: ${newly[0]!.title}`);
    if (newly.length > 1) setAnnouncement(`${newly.length} tasks ran out of time`);
  }, [loaded, completions]);
  return announcement;
}
