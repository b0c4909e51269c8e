import { useMemo, useState } from "react";
import type { HistoryEvent } from "../../engine/history";
import { type DayAccuracy, accuracyByDay, weekReading } from "../../engine/estimates/accuracy";
import { perLocale } from "../../i18n/perLocale";
import { t } from "../../i18n/translate";
import "./AccuracyChart.css";

const localeFormats = perLocale((locale) => ({
  ratio: new Intl.NumberFormat(locale, { minimumFractionDigits: 2, maximumFractionDigits: 2 }),
  date: new Intl.DateTimeFormat(locale, { month: "short", day: "numeric" }),
  weekday: new Intl.DateTimeFormat(locale, { weekday: "short" }),
}));

function ratio(value: number): string {
  return localeFormats().ratio.format(value);
}

function localDate(date: string): Date {
  const [y, m, d] = date.split("-").map(Number);
  return new Date(y!, m! - 1, d!);
}

function shortDate(date: string): string {
  return localeFormats().date.format(localDate(date));
}

function weekday(date: string): string {
  return localeFormats().weekday.format(localDate(date));
}

/** Under a week's columns each weekday; under a month's a date a week, clear of the edges. */
function columnLabel(days: readonly DayAccuracy[], index: number): string | null {
  if (days.length <= 7) return weekday(days[index]!.date);
  return (days.length - 1 - index) % 7 === 3 ? shortDate(days[index]!.date) : null;
}

const SPANS = [
  { days: 7, label: "history.week" },
  { days: 30, label: "history.month" },
] as const;

/** The chart's top: room for the widest spread, at least 2×, at most 4× (taller is cut). */
function chartTop(days: readonly DayAccuracy[]): number {
  const highest = Math.max(2, ...days.map((day) => day.high ?? 0));
  return Math.min(4, Math.ceil(highest * 2) / 2);
}

/**
 * How the time taken compared with the first estimates, day by day over
 * the last 7 or 30 days: each day's ratio as a dot, its spread as a bar,
 * 1× (as estimated) as a line; and a reading of this week against the last.
 */
export function AccuracyChart({ events, now }: { events: readonly HistoryEvent[]; now: Date }) {
  const [span, setSpan] = useState<7 | 30>(7);
  const days = useMemo(() => accuracyByDay(events, now, span), [events, now, span]);
  const reading = useMemo(() => weekReading(events, now), [events, now]);
  const top = chartTop(days);
  const at = (value: number) => `${(Math.min(value, top) / top) * 100}%`;
  const described = days
    .filter((day) => day.ratio !== null)
    .map((day) =>
      t("history.accuracyDay", {
        day: shortDate(day.date),
        ratio: ratio(day.ratio!),
        low: ratio(day.low!),
        high: ratio(day.high!),
      }),
    )
    .join("; ");
  return (
    <section aria-labelledby="history-accuracy" className="history__section">
      <div className="accuracy__top">
        <h3 id="history-accuracy" className="history__subheading text-12">
          {t("history.accuracy")}
        </h3>
        <div className="accuracy__spans">
          {SPANS.map(({ days: length, label }) => (
            <button
              key={length}
              type="button"
              className="accuracy__span text-11"
              aria-pressed={span === length}
              onClick={() => setSpan(length)}
            >
              {t(label)}
            </button>
          ))}
        </div>
      </div>
      <p className="accuracy__reading text-12">
        {reading.thisWeek === null
          ? t("history.readingNone")
          : reading.lastWeek === null
            ? t("history.readingThisWeek", { thisWeek: ratio(reading.thisWeek) })
            : t("history.readingBoth", {
                thisWeek: ratio(reading.thisWeek),
                lastWeek: ratio(reading.lastWeek),
              })}
      </p>
      <div
        className={`accuracy__chart accuracy__chart--${span}`}
        role="img"
        aria-label={t("history.accuracyChart", { days: described })}
      >
        {days.map((day, index) => (
          <div key={day.date} className="accuracy__column">
            <div className="accuracy__plot">
              <div className="accuracy__estimate-line" style={{ bottom: at(1) }} />
              {day.ratio !== null && (
                <>
                  <div
                    className="accuracy__spread"
                    style={{ bottom: at(day.low!), height: `calc(${at(day.high!)} - ${at(day.low!)})` }}
                  />
                  <div
                    className={`accuracy__dot${day.ratio > 1 ? " accuracy__dot--over" : ""}${day.ratio > top ? " accuracy__dot--cut" : ""}`}
                    style={{ bottom: at(day.ratio) }}
                  />
                </>
              )}
            </div>
            <span className="accuracy__label text-11">{columnLabel(days, index)}</span>
          </div>
        ))}
      </div>
    </section>
  );
}
