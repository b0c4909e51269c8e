import { type ReactNode, useLayoutEffect, useRef } from "react";
import type { Task } from "../../engine/types";
import { LiveClockText } from "../shared/liveClock";
import { dragRegion } from "../chrome/dragRegion";
import { useModalFocus } from "../shared/useModalFocus";
import "./FocusSpotlight.css";
import { t } from "../../i18n/translate";
import { type ClockKey, keepClockKey } from "./clockKey";

export interface FocusSpotlightProps {
  open: boolean;
  /** The task in front of the user; nothing is shown without one. */
  task: Task | undefined;
  /** When the open tasks will be done; null without a forecast. */
  forecast?: string | null;
  isFocusMode: boolean;
  onClose: () => void;
  /** Given once the desktop shows through: tells the host where the running time is keyed. */
  tellClockKey?: (key: ClockKey | null) => Promise<unknown>;
}

export function FocusSpotlight({
  open,
  task,
  forecast = null,
  isFocusMode,
  onClose,
  tellClockKey,
}: FocusSpotlightProps) {
  const row = useRef<HTMLDivElement>(null);
  const box = useRef<HTMLSpanElement>(null);
  const shown = open && task?.title;
  useLayoutEffect(() => {
    const clock = box.current?.firstElementChild;
    if (!shown || !tellClockKey || !(clock instanceof HTMLElement) || !row.current || !box.current) return;
    return keepClockKey({ clock, box: box.current, row: row.current }, tellClockKey);
  }, [shown, task?.id, tellClockKey]);
  if (!shown) return null;
  return (
    <div className="spotlight" {...dragRegion}>
      <SpotlightCard onClose={onClose}>
        <button
          type="button"
          className="spotlight__close"
          aria-label={t("spotlight.close")}
          onClick={onClose}
        >
          ×
        </button>
        {!isFocusMode && <span className="spotlight__badge">{t("spotlight.badge")}</span>}
        <h2 className="spotlight__title focus-overlay-heading" dir="auto">
          {task.title}
        </h2>
        <div className="spotlight__time-row" ref={row}>
          <span className="spotlight__time focus-overlay-timer" ref={box}>
            <LiveClockText task={task} />
          </span>
        </div>
        {task.isPaused && <p className="spotlight__paused">{t("spotlight.paused")}</p>}
        {forecast && <p className="spotlight__forecast">{forecast}</p>}
        {!isFocusMode && <p className="spotlight__note focus-overlay-subcopy">{t("spotlight.note")}</p>}
      </SpotlightCard>
    </div>
  );
}

// Over everything but the deletion confirmation: it holds the keys while
// open (Escape closes it, not a dialog it covers), and gives the focus back
// to what had it, an editor's half-typed title included.
function SpotlightCard({ onClose, children }: { onClose: () => void; children: ReactNode }) {
  const card = useRef<HTMLDivElement>(null);
  useModalFocus(card, onClose, "spotlight", "fromModal");
  return (
    <div
      ref={card}
      className="spotlight__card app-region-no-drag"
      role="dialog"
      aria-modal="true"
      aria-label={t("spotlight.label")}
      tabIndex={-1}
    >
      {children}
    </div>
  );
}
