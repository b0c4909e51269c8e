import { useEffect } from "react";
import type { Task } from "../../engine/types";
import { LiveClockText } from "../shared/liveClock";
import { dragRegion } from "../chrome/dragRegion";
import "./FocusSpotlight.css";
import { t } from "../../i18n/translate";

export interface FocusSpotlightProps {
  open: boolean;
  /** The task in front of the user; nothing is shown without one. */
  task: Task | undefined;
  /** When the open tasks will be done; null without a forecast. */
  forecast?: string | null;
  isFocusMode: boolean;
  onClose: () => void;
}

export function FocusSpotlight({ open, task, forecast = null, isFocusMode, onClose }: FocusSpotlightProps) {
  useEffect(() => {
    if (!open) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [open, onClose]);

  if (!open || !task?.title) return null;
  return (
    <div className="spotlight" {...dragRegion}>
      <div className="spotlight__card app-region-no-drag" role="dialog" aria-label={t("spotlight.label")}>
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
        <div className="spotlight__time-row">
          <span className="spotlight__time focus-overlay-timer">
            <LiveClockText task={task} />
          </span>
        </div>
        {forecast && <p className="spotlight__forecast">{forecast}</p>}
        {!isFocusMode && <p className="spotlight__note focus-overlay-subcopy">{t("spotlight.note")}</p>}
      </div>
    </div>
  );
}
