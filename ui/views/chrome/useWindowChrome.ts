// The window around the page: the transparent body that lets the desktop
// show through, the real maximised state, and the title bar's buttons.
import { useEffect, useState } from "react";
import { currentWindow } from "../../engine/host";
import { useStableCallback } from "../shared/useStableCallback";

/** `beforeClose` runs first when the window is closed (the last save). */
export function useWindowChrome(beforeClose: () => Promise<void>) {
  const [isMaximized, setIsMaximized] = useState(false);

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
      currentWindow.isMaximized().then(setIsMaximized, () => {});
    };
    const onResize = () => {
      if (frame === 0) frame = requestAnimationFrame(refresh);
    };
    refresh();
    window.addEventListener("resize", onResize);
    return () => {
      window.removeEventListener("resize", onResize);
      cancelAnimationFrame(frame);
    };
  }, []);

  const onMinimize = useStableCallback(() => void currentWindow.minimize().catch(() => {}));
  const onToggleMaximize = useStableCallback(
    () =>
      void currentWindow
        .toggleMaximize()
        .then(() => currentWindow.isMaximized())
        .then(setIsMaximized, () => {}),
  );
  const onClose = useStableCallback(
    () => void beforeClose().then(() => currentWindow.close().catch(() => {})),
  );

  return { isMaximized, onMinimize, onToggleMaximize, onClose };
}
