import { useEffect, useMemo, useState } from "react";
import {
  type DaySummary,
  type HistoryEvent,
  exportHistoryCsv,
  finishedToday,
  historySince,
  loadHistory,
  summarizeDays,
} from "../../engine/history";
import { type HostBridge, realHost } from "../../engine/host";
import { perLocale } from "../../i18n/perLocale";
import { t } from "../../i18n/translate";
import { ModalDialog } from "../shared/ModalDialog";
import { AccuracyChart } from "./AccuracyChart";
import "../dialogs/Dialog.css";
import "./HistoryView.css";

export interface HistoryViewProps {
  open: boolean;
  onClose: () => void;
  host?: HostBridge;
  now?: () => Date;
}

const localeFormats = perLocale((locale) => ({
  minutes: new Intl.NumberFormat(locale, { style: "unit", unit: "minute", unitDisplay: "narrow" }),
  count: new Intl.NumberFormat(locale),
  signed: new Intl.NumberFormat(locale, { signDisplay: "exceptZero" }),
  weekday: new Intl.DateTimeFormat(locale, { weekday: "short" }),
}));

/** Whole minutes, as the figures show them: "25m" in English. */
function minutes(seconds: number): string {
  return localeFormats().minutes.format(Math.round(seconds / 60));
}

function count(value: number): string {
  return localeFormats().count.format(value);
}

function signed(score: number): string {
  return localeFormats().signed.format(score);
}

function weekday(date: string): string {
  const [y, m, d] = date.split("-").map(Number);
  return localeFormats().weekday.format(new Date(y!, m! - 1, d!));
}

/** Today and the last seven days, estimates against actuals; CSV export. */
const currentTime = () => new Date();
// The accuracy chart's longest span, which holds this week and the last.
const ACCURACY_DAYS = 30;

export function HistoryView({ open, onClose, host = realHost, now = currentTime }: HistoryViewProps) {
  const [events, setEvents] = useState<HistoryEvent[] | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [exported, setExported] = useState<string | null>(null);
  const [openedAt, setOpenedAt] = useState(() => now());

  useEffect(() => {
    if (!open) return;
    let current = true;
    const at = now();
    setOpenedAt(at);
    setEvents(null);
    setProblem(null);
    setExported(null);
    loadHistory(host, historySince(at, ACCURACY_DAYS)).then(
      (loaded) => current && setEvents(loaded.events),
      (error: unknown) => current && setProblem(t("history.readFailed", { error: String(error) })),
    );
    return () => {
      current = false;
    };
  }, [open, host, now]);

  const days = useMemo(() => (events ? summarizeDays(events, openedAt) : []), [events, openedAt]);
  const finished = useMemo(() => (events ? finishedToday(events, openedAt) : []), [events, openedAt]);

  if (!open || (events === null && problem === null)) return null;
  const today = days[days.length - 1];
  const tallest = Math.max(1, ...days.map((day) => day.doneByHand + day.ranOut));

  const exportCsv = () => {
    setExported(null);
    exportHistoryCsv(host).then(
      (path) => path !== null && setExported(t("history.saved", { path })),
      (error: unknown) => setProblem(t("history.exportFailed", { error: String(error) })),
    );
  };

  return (
    <ModalDialog
      overlayClassName="dialog-overlay dialog-overlay--history"
      className="dialog-card history"
      labelledBy="history-heading"
      onEscape={onClose}
    >
      <div className="history__top">
        <h2 id="history-heading" className="history__heading text-16">
          {t("history.heading")}
        </h2>
        <button type="button" className="dialog-cancel history__export text-12" onClick={exportCsv}>
          {t("history.export")}
        </button>
      </div>
      {problem !== null && (
        <p className="history__problem text-12" role="alert">
          {problem}
        </p>
      )}
      {exported !== null && (
        <p className="history__saved text-12" role="status">
          {exported}
        </p>
      )}
      {today && <TodayFigures today={today} />}
      {days.length > 0 && <WeekChart days={days} tallest={tallest} />}
      {days.length > 0 && <WeekTable days={days} />}
      {events && <AccuracyChart events={events} now={openedAt} />}
      <section aria-labelledby="history-finished" className="history__section">
        <h3 id="history-finished" className="history__subheading text-12">
          {t("history.finishedToday")}
        </h3>
        {finished.length === 0 ? (
          <p className="history__empty text-12">{t("history.nothingYet")}</p>
        ) : (
          <ul className="history__finished">
            {finished.map((task) => (
              <li key={`${task.at}-${task.title}`} className="history__task text-12">
                <span className="history__task-title" dir="auto">
                  {task.title}
                  {task.device !== undefined && (
                    <span className="history__device"> {t("history.onDevice", { device: task.device })}</span>
                  )}
                </span>
                <span
                  className={task.usedSeconds > task.estimateSeconds ? "history__over" : "history__within"}
                >
                  {t(task.kind === "ran_out" ? "history.estimateUsedRanOut" : "history.estimateUsed", {
                    estimate: minutes(task.estimateSeconds),
                    used: minutes(task.usedSeconds),
                  })}
                </span>
              </li>
            ))}
          </ul>
        )}
      </section>
      <div className="dialog-buttons">
        <button type="button" className="dialog-primary dialog-primary--coral text-14" onClick={onClose}>
          {t("dialog.done")}
        </button>
      </div>
    </ModalDialog>
  );
}

function TodayFigures({ today }: { today: DaySummary }) {
  const figures: [string, string][] = [
    [t("history.done"), count(today.doneByHand)],
    [t("history.ranOut"), count(today.ranOut)],
    [t("history.budgeted"), minutes(today.budgetedSeconds)],
    [t("history.used"), minutes(today.usedSeconds)],
    [t("history.overrun"), minutes(today.overrunSeconds)],
    [t("history.score"), signed(today.score)],
  ];
  return (
    <section aria-labelledby="history-today" className="history__section">
      <h3 id="history-today" className="history__subheading text-12">
        {t("history.today")}
      </h3>
      <dl className="history__figures">
        {figures.map(([label, value]) => (
          <div key={label} className="history__figure">
            <dt className="text-11">{label}</dt>
            <dd className="text-16">{value}</dd>
          </div>
        ))}
      </dl>
    </section>
  );
}

function WeekChart({ days, tallest }: { days: DaySummary[]; tallest: number }) {
  const described = days
    .map((day) => t("history.chartDay", { day: weekday(day.date), done: day.doneByHand, ranOut: day.ranOut }))
    .join("; ");
  return (
    <div className="history__chart" role="img" aria-label={t("history.chart", { days: described })}>
      {days.map((day) => (
        <div key={day.date} className="history__bar-column">
          <div className="history__bar">
            <div
              className="history__bar-part history__bar-part--out"
              style={{ height: `${(day.ranOut / tallest) * 100}%` }}
            />
            <div
              className="history__bar-part history__bar-part--done"
              style={{ height: `${(day.doneByHand / tallest) * 100}%` }}
            />
          </div>
          <span className="history__bar-label text-11">{weekday(day.date)}</span>
        </div>
      ))}
    </div>
  );
}

function WeekTable({ days }: { days: DaySummary[] }) {
  return (
    <table className="history__table text-11">
      <caption className="visually-hidden">{t("history.lastSevenDays")}</caption>
      <thead>
        <tr>
          <th scope="col">{t("history.day")}</th>
          <th scope="col">{t("history.done")}</th>
          <th scope="col">{t("history.ranOut")}</th>
          <th scope="col">{t("history.budget")}</th>
          <th scope="col">{t("history.used")}</th>
          <th scope="col">{t("history.over")}</th>
          <th scope="col">{t("history.score")}</th>
        </tr>
      </thead>
      <tbody>
        {[...days].reverse().map((day) => (
          <tr key={day.date}>
            <th scope="row">{weekday(day.date)}</th>
            <td>{count(day.doneByHand)}</td>
            <td>{count(day.ranOut)}</td>
            <td>{minutes(day.budgetedSeconds)}</td>
            <td>{minutes(day.usedSeconds)}</td>
            <td>{minutes(day.overrunSeconds)}</td>
            <td>{signed(day.score)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
