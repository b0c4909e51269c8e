import { memo } from "react";
import type { Stats, Task } from "../../engine/types";
import { LiveClockText } from "../shared/liveClock";
import { scoreSign } from "./derive";
import "./HeaderCard.css";
import { t } from "../../i18n/translate";
import { useTooltip } from "../shared/useTooltip";

export interface HeaderCardProps {
  score: number;
  stats: Stats;
  activeTask: Task | undefined;
  /** When the open tasks will be done, shortly and whole (its tooltip); null without a forecast. */
  forecast?: string | null;
  forecastWhole?: string | null;
  onAddTask: () => void;
  onPause: (taskId: string) => void;
  onResume: (taskId: string) => void;
}

export const HeaderCard = memo(function HeaderCard({
  score,
  stats,
  activeTask,
  forecast = null,
  forecastWhole = null,
  onAddTask,
  onPause,
  onResume,
}: HeaderCardProps) {
  const paused = activeTask?.isPaused === true;
  const tip = useTooltip();
  return (
    <section className="header-card app-region-no-drag">
      <div className="header-card__row">
        <div className="header-card__left">
          <span className="header-card__counters text-14">
            {t("header.completed", { total: stats.totalCompleted, today: stats.todayCompleted })}
          </span>
          <button type="button" className="header-card__add text-12" onClick={onAddTask}>
            {t("actions.addTask")}
          </button>
        </div>
        <span className="header-card__score text-14">
          {t("header.score", { score: `${scoreSign(score)}${Math.abs(score)}` })}
        </span>
      </div>
      {activeTask ? (
        <div className="active-task">
          <div className="active-task__text">
            <span className="active-task__label text-12">{t("header.activeTask")}</span>
            <span className="active-task__title own-direction text-14" dir="auto">
              {activeTask.title}
            </span>
            <span className="active-task__time text-14">
              <span className="active-task__time-label">{t("header.timeLeft")}</span>{" "}
              <LiveClockText task={activeTask} />{" "}
              {paused && <span className="active-task__paused">{t("header.paused")}</span>}
            </span>
            {forecast && (
              <span className="active-task__forecast text-12" title={tip(forecastWhole)}>
                {forecast}
              </span>
            )}
          </div>
          <button
            type="button"
            className="active-task__toggle"
            title={tip(paused ? t("header.resumeTimer") : t("header.pauseTimer"))}
            aria-label={paused ? t("header.resumeTimer") : t("header.pauseTimer")}
            onClick={() => (paused ? onResume : onPause)(activeTask.id)}
          >
            <svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true">
              <path d={paused ? "M5 3l8 5-8 5z" : "M4.5 3h2.5v10H4.5zM9 3h2.5v10H9z"} fill="currentColor" />
            </svg>
          </button>
        </div>
      ) : (
        <p className="header-card__empty text-14">{t("header.noActiveTask")}</p>
      )}
    </section>
  );
});
