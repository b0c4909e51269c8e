// The running time, drawn to the second without the views around it and
// without React. The store tells the views of a second that moved only the
// counting task's time once a minute at most (subscribeToViews); the
// elements that show that time follow every change on their own, each
// reading the store's latest state, so a tick replaces those few elements
// and nothing else: no render, no commit, no effects.
import { createContext, useContext, useLayoutEffect, useRef } from "react";
import { clockText } from "../../engine/taskTime";
import type { AppState, Task } from "../../engine/types";
import { clockElement } from "./clockElement";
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

/**
 * The task's time as rows, the header and the spotlight show it. With
 * `live` (the task may be the one counting) and a source above, it follows
 * each second on its own; else it is the time `task` holds. React renders
 * only the holder; what is in it is this component's alone.
 */
export function LiveClockText({ task, live = true }: { task: Task; live?: boolean }) {
  const source = useContext(LiveClock);
  const holder = useRef<HTMLSpanElement>(null);
  // Where the task was last found in the queue: it seldom moves.
  const at = useRef(-1);
  useLayoutEffect(() => {
    const element = holder.current;
    if (element === null) return;
    const following = live && source !== null;
    const draw = () => {
      let shown = task;
      if (following) {
        const tasks = source.state.tasks;
        if (tasks[at.current]?.id !== task.id) at.current = tasks.findIndex((each) => each.id === task.id);
        shown = at.current === -1 ? task : tasks[at.current]!;
      }
      const text = clockText(shown);
      if (element.firstChild?.textContent !== text) element.replaceChildren(clockElement(text));
    };
    draw();
    return following ? source.subscribe(draw) : undefined;
  }, [live, source, task]);
  return <span ref={holder} />;
}
