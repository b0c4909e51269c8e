import { memo } from "react";
import type { AwayReport } from "../../engine/away";
import { awayCost, awaySummary } from "./awayText";
import "./AwayCard.css";
import { t } from "../../i18n/translate";

export interface AwayCardProps {
  report: AwayReport;
  onKeep: () => void;
  onGiveBack: () => void;
  onResume: () => void;
}

/**
 * What an absence cost, until the user answers: with "keep counting", the
 * time counted against each task and the run-outs it caused, to keep or
 * take back; with "pause", the paused task, to resume. Not modal: the
 * rest of the window stays usable, and changing the queue keeps the time.
 */
export const AwayCard = memo(function AwayCard({ report, onKeep, onGiveBack, onResume }: AwayCardProps) {
  const paused = report.pausedTaskId !== null;
  const heading = paused ? t("away.pausedHeading") : t("away.heading");
  return (
    <section className="away-card app-region-no-drag" aria-labelledby="away-card-heading" role="region">
      <div aria-live="polite">
        <h2 id="away-card-heading" className="away-card__heading text-14">
          {heading}
        </h2>
        <p className="away-card__summary text-12">{awaySummary(report)}</p>
      </div>
      {paused ? (
        <p className="away-card__task text-12" dir="auto">
          {report.title}
        </p>
      ) : (
        <ul className="away-card__costs">
          {report.counts.map((count) => (
            <li key={count.taskId} className="away-card__cost text-12">
              <span className="away-card__title" dir="auto">
                {count.title}
              </span>
              <span className="away-card__figure">{awayCost(count)}</span>
            </li>
          ))}
        </ul>
      )}
      <div className="away-card__buttons">
        {paused ? (
          <button
            type="button"
            className="away-card__button away-card__button--primary text-12"
            onClick={onResume}
          >
            {t("away.resume")}
          </button>
        ) : (
          <>
            <button type="button" className="away-card__button text-12" onClick={onKeep}>
              {t("away.keep")}
            </button>
            <button
              type="button"
              className="away-card__button away-card__button--primary text-12"
              onClick={onGiveBack}
            >
              {t("away.giveBack")}
            </button>
          </>
        )}
      </div>
    </section>
  );
});
