// The running time, drawn to the second without the views around it. The
// store tells the views of a second that moved only the counting task's
// time once a minute at most (subscribeToViews); the elements that show
// that time read it here, each from the store's latest state, so a tick
// draws those few elements again and nothing else.
import { createContext, useCallback, useContext, useRef, useSyncExternalStore } from "react";
import { clockText } from "../../engine/taskTime";
import type { AppState, Task } from "../../engine/types";
import { ClockText } from "./ClockText";
import { type SeenSource, whileSeen } from "./whileSeen";

/** Where the latest state is read, and the changes that may move a time. */
export interface ClockSource {
  subscribe(listener: () => void): () => void;
  readonly state: AppState;
}

/** What the store offers: every change and whether the screen is off, and the latest state. */
interface LiveStore extends SeenSource {
  readonly state: AppState;
}

/** The store's changes, held back while nobody can see the page, as the views' are. */
export function liveClockSource(store: LiveStore): ClockSource {
  return {
    subscribe: whileSeen(store),
    get state() {
      return store.state;
    },
  };
}

const LiveClock = createContext<ClockSource | null>(null);
export const LiveClockProvider = LiveClock.Provider;

const noChanges = () => () => {};

/**
 * The task's time as rows, the header and the spotlight show it. With
 * `live` (the task may be the one counting) and a source above, it follows
 * each second on its own; else it is the time `task` holds.
 */
export function useClockText(task: Task, live: boolean): string {
  const source = useContext(LiveClock);
  // Where the task was last found: it seldom moves.
  const at = useRef(-1);
  const read = useCallback(() => {
    if (source === null || !live) return clockText(task);
    const tasks = source.state.tasks;
    if (tasks[at.current]?.id !== task.id) at.current = tasks.findIndex((each) => each.id === task.id);
    return clockText(at.current === -1 ? task : tasks[at.current]!);
  }, [live, source, task]);
  return useSyncExternalStore(live && source !== null ? source.subscribe : noChanges, read);
}

/** The task's time as a clock element; live, it is drawn again alone each second. */
export function LiveClockText({ task, live = true }: { task: Task; live?: boolean }) {
  return <ClockText text={useClockText(task, live)} />;
}
