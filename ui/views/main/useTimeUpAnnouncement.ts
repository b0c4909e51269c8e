import { useEffect, useState } from "react";
import { timeUpText } from "../../engine/outcome";
import type { ChangeObserver } from "../../engine/store";
import type { Task } from "../../engine/types";

export interface ChangeSource {
  observe(observer: ChangeObserver): () => void;
}

/**
 * "Time's up: Write the report" when the clock strikes a task, for a live
 * region: the moment a task runs out is announced, not only drawn. Several
 * struck by one catch-up burst (changes applied together, so over by the
 * next microtask) are announced together, as the alert says it.
 */
export function useTimeUpAnnouncement(store: ChangeSource): string {
  const [announcement, setAnnouncement] = useState("");
  useEffect(() => {
    let burst: Task[] | null = null;
    return store.observe(({ outcome }) => {
      if (outcome.struck.length === 0) return;
      if (burst) {
        burst.push(...outcome.struck);
        return;
      }
      const struck = [...outcome.struck];
      burst = struck;
      queueMicrotask(() => {
        burst = null;
        setAnnouncement(timeUpText(struck));
      });
    });
  }, [store]);
  return announcement;
}
