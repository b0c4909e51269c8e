// The window around the page: the transparent body that lets the desktop
// show through, the real maximised state, whether it can stay on top, and
// the title bar's buttons.
import { useEffect, useState } from "react";
import { EVENTS } from "../../contract/contract";
import { currentWindow, exitProcess, listen } from "../../engine/host";
import { useStableCallback } from "../shared/useStableCallback";
import { logFailure } from "../../engine/failures";
import { seeThroughLayout } from "../spotlight/seeThroughLayout";

/** The host's word that the window is being closed from outside (the window manager, a logout). */
export const CLOSE_REQUESTED_EVENT = EVENTS.closeRequested;

/** `beforeClose` runs first when the window is closed (the last save). */
export function useWindowChrome(beforeClose: () => Promise<void>) {
  const [isMaximized, setIsMaximized] = useState(false);
  // Some desktops let no program keep a window above the others.
  const [canKeepOnTop, setCanKeepOnTop] = useState(true);

  useEffect(() => {
    currentWindow
      .canKeepOnTop()
      .then(
        (can) => setCanKeepOnTop(can !== false),
        logFailure("Failed to ask whether the window can be kept on top"),
      );
  }, []);

  // The host waits a little for this: save, then end the program.
  useEffect(() => {
    try {
      return listen(
        CLOSE_REQUESTED_EVENT,
        () => void beforeClose().then(() => exitProcess(0).catch(logFailure("Failed to end the program"))),
      );
    } catch {
      return undefined; // no host: nothing will ask
    }
  }, [beforeClose]);

  useEffect(() => {
    document.body.style.background = "transparent";
    return () => {
      document.body.style.background = "";
    };
  }, []);

  // A drag-resize fires many resize events a frame: the shell is asked once
  // per frame.
  useEffect(() => {
    let frame = 0;
    const refresh = () => {
      frame = 0;
      currentWindow
        .isMaximized()
        .then(setIsMaximized, logFailure("Failed to ask whether the window is maximised"));
    };
    const onResize = () => {
      // The host's pixel off the view while the desktop shows through: the window is as it was.
      if (seeThroughLayout.isHeldWindow()) return;
      if (frame === 0) frame = requestAnimationFrame(refresh);
    };
    refresh();
    window.addEventListener("resize", onResize);
    return () => {
      window.removeEventListener("resize", onResize);
      cancelAnimationFrame(frame);
    };
  }, []);

  const onMinimize = useStableCallback(
    () => void currentWindow.minimize().catch(logFailure("Failed to minimise the window")),
  );
  const onToggleMaximize = useStableCallback(
    () =>
      void currentWindow
        .toggleMaximize()
        .then(() => currentWindow.isMaximized())
        .then(setIsMaximized, logFailure("Failed to maximise the window")),
  );
  const onClose = useStableCallback(
    () =>
      void beforeClose().then(() => currentWindow.close().catch(logFailure("Failed to close the window"))),
  );

  return { isMaximized, canKeepOnTop, onMinimize, onToggleMaximize, onClose };
}
