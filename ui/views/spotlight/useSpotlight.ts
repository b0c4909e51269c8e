// The focus spotlight's rules: when it opens by itself (40 s without input
// while a task is active; 30 s after the last task ends while pinned), focus
// mode, and minimal mode with its window size saved and restored. Timers and
// handlers read the current values through refs, never a copy taken when
// they were set up.
//
// The window never runs away from the user: the automatic spotlight (and
// so minimal mode) waits while a menu, a dialog or the editor is open, and
// activity in the window restarts its wait as it restarts the idle one. A
// queue in which nothing has been finished (a first start) is not "all
// done".
//
// Focus mode remembers the window's size before it: closing its spotlight
// gives that size back (the window keeps its corner and its pin), and so
// does "Show more" when minimal mode came after it.
import { useCallback, useEffect, useRef, useState } from "react";
import type { LogicalSize } from "../../engine/host";
import type { Task } from "../../engine/types";
import { logFailure } from "../../engine/failures";
import { seeThroughLayout } from "./seeThroughLayout";
import { layers } from "../shared/layers";

export const IDLE_SPOTLIGHT_MS = 40_000;
export const AUTO_SPOTLIGHT_MS = 30_000;
export const ACTIVITY_EVENTS = ["mousemove", "mousedown", "keydown", "touchstart", "wheel"] as const;
/** The least size saved on entering minimal mode: the corner card's own. */
export const SAVED_SIZE_FLOOR: LogicalSize = { width: 340, height: 240 };
const SHOW_MORE_FALLBACK: LogicalSize = { width: 420, height: 520 };
/** How long the desktop still shows through after the spotlight closes: its 300 ms fade. */
export const SEE_THROUGH_LINGER_MS = 400;

/** The window requests the spotlight makes; the real window unless a test says otherwise. */
export interface SpotlightWindow {
  setSize(size: LogicalSize): Promise<unknown>;
  /** The host's corner card: 340x240 in the top-right corner, unpinned. */
  shrinkToCorner(): Promise<unknown>;
  /** The same card, pinned. */
  enableFocusMode(): Promise<unknown>;
  /** Back from the card to `size`, its top-right corner where the card's is. */
  growFromCorner(size: LogicalSize): Promise<unknown>;
  /** Whether what the page stops painting shows the desktop at once (it costs CPU and memory). */
  setSeeThrough(enabled: boolean): Promise<unknown>;
}

export interface SpotlightInputs {
  hydrated: boolean;
  activeTask: Task | undefined;
  allTasksDone: boolean;
  /** Some task has been finished (completed or run out). */
  anyFinished: boolean;
  alwaysOnTop: boolean;
}

function viewportSize(): LogicalSize {
  return { width: window.innerWidth, height: seeThroughLayout.height() };
}

export function useSpotlight(
  { hydrated, activeTask, allTasksDone, anyFinished, alwaysOnTop }: SpotlightInputs,
  host: SpotlightWindow,
  /** Whether something the user is working in lies open over the page. */
  busy: () => boolean = () => layers.busy(),
) {
  const [spotlightOpen, setSpotlightState] = useState(false);
  const [focusModeActive, setFocusModeState] = useState(false);
  const spotlightRef = useRef(false);
  const activeRef = useRef(activeTask);
  const pinnedRef = useRef(alwaysOnTop);
  const finishedRef = useRef(anyFinished);
  const busyRef = useRef(busy);
  const idleTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const autoTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const lastSpotlightTaskId = useRef<string | null>(null);
  const savedWindowSize = useRef<LogicalSize | null>(null);
  const sizeBeforeFocusMode = useRef<LogicalSize | null>(null);
  activeRef.current = activeTask;
  pinnedRef.current = alwaysOnTop;
  finishedRef.current = anyFinished;
  busyRef.current = busy;
  const minimalMode = spotlightOpen && allTasksDone;

  const setSpotlightOpen = useCallback((open: boolean) => {
    spotlightRef.current = open;
    setSpotlightState(open);
  }, []);

  const cancelIdleSpotlight = useCallback(() => {
    clearTimeout(idleTimer.current);
    idleTimer.current = undefined;
  }, []);

  const cancelAutoSpotlight = useCallback(() => {
    clearTimeout(autoTimer.current);
    autoTimer.current = undefined;
  }, []);

  const scheduleIdleSpotlight = useCallback(() => {
    cancelIdleSpotlight();
    if (!activeRef.current || spotlightRef.current) return;
    idleTimer.current = setTimeout(() => {
      idleTimer.current = undefined;
      if (!spotlightRef.current && activeRef.current) setSpotlightOpen(true);
    }, IDLE_SPOTLIGHT_MS);
  }, [cancelIdleSpotlight, setSpotlightOpen]);

  const scheduleAutoSpotlight = useCallback(() => {
    cancelAutoSpotlight();
    if (!pinnedRef.current || spotlightRef.current || !finishedRef.current) return;
    const wait = () => {
      autoTimer.current = setTimeout(() => {
        // Never over a menu or a dialog: another 30 s once it is closed.
        if (busyRef.current()) return wait();
        autoTimer.current = undefined;
        setSpotlightOpen(true);
      }, AUTO_SPOTLIGHT_MS);
    };
    wait();
  }, [cancelAutoSpotlight, setSpotlightOpen]);

  // 1. The active task: a new one restarts the idle wait, ticks don't.
  useEffect(() => {
    if (!hydrated) return;
    if (!activeTask) {
      lastSpotlightTaskId.current = null;
      cancelIdleSpotlight();
      scheduleAutoSpotlight();
      return;
    }
    cancelAutoSpotlight();
    const differed = activeTask.id !== lastSpotlightTaskId.current;
    lastSpotlightTaskId.current = activeTask.id;
    if (!spotlightRef.current && (differed || idleTimer.current === undefined)) scheduleIdleSpotlight();
  }, [
    hydrated,
    activeTask,
    cancelIdleSpotlight,
    cancelAutoSpotlight,
    scheduleAutoSpotlight,
    scheduleIdleSpotlight,
  ]);

  // 2. No active task: the pin or the queue changing restarts the 30 s wait.
  useEffect(() => {
    if (hydrated && !activeTask) scheduleAutoSpotlight();
  }, [hydrated, activeTask, alwaysOnTop, allTasksDone, anyFinished, scheduleAutoSpotlight]);

  // 3. Unpinned: no automatic spotlight.
  useEffect(() => {
    if (!alwaysOnTop) cancelAutoSpotlight();
  }, [alwaysOnTop, cancelAutoSpotlight]);

  // 4. The spotlight flag: hidden scroll bars while open; closing starts a
  //    fresh idle wait.
  useEffect(() => {
    document.body.classList.toggle("hide-scrollbar", spotlightOpen);
    if (!spotlightOpen && hydrated) scheduleIdleSpotlight();
  }, [spotlightOpen, hydrated, scheduleIdleSpotlight]);

  // 5. Activity restarts the idle wait, and the automatic one, while the
  //    spotlight is closed.
  useEffect(() => {
    if (!hydrated) return;
    const onActivity = () => {
      if (spotlightRef.current) return;
      scheduleIdleSpotlight();
      if (!activeRef.current) scheduleAutoSpotlight();
    };
    for (const event of ACTIVITY_EVENTS) window.addEventListener(event, onActivity, { passive: true });
    scheduleIdleSpotlight();
    return () => {
      for (const event of ACTIVITY_EVENTS) window.removeEventListener(event, onActivity);
      cancelIdleSpotlight();
      cancelAutoSpotlight();
      document.body.classList.remove("hide-scrollbar");
    };
  }, [hydrated, scheduleIdleSpotlight, scheduleAutoSpotlight, cancelIdleSpotlight, cancelAutoSpotlight]);

  // 6. Minimal mode shrinks the window to the corner; leaving it restores.
  useEffect(() => {
    if (!hydrated) return;
    if (minimalMode) {
      if (savedWindowSize.current === null && sizeBeforeFocusMode.current !== null) {
        // Minimal mode in focus mode's card: "Show more" gives back the size from before both.
        savedWindowSize.current = sizeBeforeFocusMode.current;
        sizeBeforeFocusMode.current = null;
      } else if (savedWindowSize.current === null) {
        const { width, height } = viewportSize();
        savedWindowSize.current = {
          width: Math.max(width, SAVED_SIZE_FLOOR.width),
          height: Math.max(height, SAVED_SIZE_FLOOR.height),
        };
      }
      host.shrinkToCorner().catch(logFailure("Failed to resize window for minimal mode"));
    } else if (savedWindowSize.current !== null) {
      const size = savedWindowSize.current;
      savedWindowSize.current = null;
      host.setSize(size).catch(logFailure("Failed to restore window size after minimal mode"));
    }
  }, [minimalMode, spotlightOpen, allTasksDone, hydrated, host]);

  // 7. The desktop shows through the page only while the spotlight is open
  //    (and its closing fade runs); otherwise the page is opaque and the
  //    cheaper direct painting serves.
  //    `seeThroughShown` says the host has it on, for the spotlight's key.
  const seeThrough = useRef(false);
  const seeThroughOn = useRef(false);
  const [seeThroughShown, setSeeThroughShown] = useState(false);
  useEffect(() => {
    if (spotlightOpen) {
      if (!seeThrough.current) {
        seeThrough.current = true;
        host
          .setSeeThrough(true)
          .then(() => {
            if (!seeThrough.current) return;
            seeThroughOn.current = true;
            setSeeThroughShown(true);
          })
          .catch(logFailure("Failed to show the desktop"));
      } else if (seeThroughOn.current) {
        // Open again before the last one's linger ended: still on.
        setSeeThroughShown(true);
      }
      return;
    }
    setSeeThroughShown(false);
    if (!seeThrough.current) return;
    const linger = setTimeout(() => {
      seeThrough.current = false;
      seeThroughOn.current = false;
      host.setSeeThrough(false).catch(logFailure("Failed to show the desktop"));
    }, SEE_THROUGH_LINGER_MS);
    return () => clearTimeout(linger);
  }, [spotlightOpen, host]);

  const seeSpotlight = useCallback(() => {
    cancelIdleSpotlight();
    if (activeRef.current) setSpotlightOpen(true);
  }, [cancelIdleSpotlight, setSpotlightOpen]);

  const enterFocusMode = useCallback(async () => {
    if (!activeRef.current) return;
    cancelIdleSpotlight();
    // Only a size bigger than the card: focus mode entered again from it keeps the first.
    const { width, height } = viewportSize();
    if (
      sizeBeforeFocusMode.current === null &&
      (width > SAVED_SIZE_FLOOR.width || height > SAVED_SIZE_FLOOR.height)
    ) {
      sizeBeforeFocusMode.current = {
        width: Math.max(width, SAVED_SIZE_FLOOR.width),
        height: Math.max(height, SAVED_SIZE_FLOOR.height),
      };
    }
    setFocusModeState(true);
    setSpotlightOpen(true);
    try {
      await host.enableFocusMode();
    } catch (error) {
      logFailure("Failed to enable focus mode")(error);
    }
  }, [cancelIdleSpotlight, setSpotlightOpen, host]);

  const closeSpotlight = useCallback(() => {
    setFocusModeState(false);
    setSpotlightOpen(false);
    const size = sizeBeforeFocusMode.current;
    sizeBeforeFocusMode.current = null;
    if (size) host.growFromCorner(size).catch(logFailure("Failed to restore window size after focus mode"));
  }, [setSpotlightOpen, host]);

  const leaveMinimalMode = useCallback(async () => {
    if (!(spotlightRef.current && !activeRef.current)) return;
    setSpotlightOpen(false);
    const { width, height } = viewportSize();
    const size = savedWindowSize.current ?? {
      width: Math.max(width, SHOW_MORE_FALLBACK.width),
      height: Math.max(height, SHOW_MORE_FALLBACK.height),
    };
    savedWindowSize.current = null;
    try {
      await host.setSize(size);
    } catch (error) {
      logFailure("Failed to restore window size from minimal mode")(error);
    }
    scheduleAutoSpotlight();
  }, [setSpotlightOpen, scheduleAutoSpotlight, host]);

  return {
    spotlightOpen,
    seeThroughShown,
    focusModeActive,
    minimalMode,
    seeSpotlight,
    enterFocusMode,
    closeSpotlight,
    leaveMinimalMode,
  };
}
