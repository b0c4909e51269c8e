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
import { ModalDialog } from "../shared/ModalDialog";
import "../dialogs/Dialog.css";
import "./HistoryView.css";

export interface HistoryViewProps {
  open: boolean;
  onClose: () => void;
  host?: HostBridge;
  now?: () => Date;
}

/** Whole minutes, as the figures show them. */
function minutes(seconds: number): string {
  return `${Math.round(seconds / 60)}m`;
}

function signed(score: number): string {
  return score > 0 ? `+${score}` : String(score);
}

function weekday(date: string): string {
  const [y, m, d] = date.split("-").map(Number);
  return new Date(y!, m! - 1, d!).toLocaleDateString(undefined, { weekday: "short" });
}

/** Today and the last seven days, estimates against actuals; CSV export. */
const currentTime = () => new Date();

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
    loadHistory(host, historySince(at)).then(
      (loaded) => current && setEvents(loaded.events),
      (error: unknown) => current && setProblem(`Couldn't read the history: ${String(error)}`),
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
      (path) => path !== null && setExported(`Saved to ${path}`),
      (error: unknown) => setProblem(`Couldn't export the history: ${String(error)}`),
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
          History
        </h2>
        <button type="button" className="dialog-cancel history__export text-12" onClick={exportCsv}>
          Export CSV…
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
      <section aria-labelledby="history-finished" className="history__section">
        <h3 id="history-finished" className="history__subheading text-12">
          Finished today
        </h3>
        {finished.length === 0 ? (
          <p className="history__empty text-12">Nothing finished yet today.</p>
        ) : (
          <ul className="history__finished">
            {finished.map((task) => (
              <li key={`${task.at}-${task.title}`} className="history__task text-12">
                <span className="history__task-title">{task.title}</span>
                <span
                  className={task.usedSeconds > task.estimateSeconds ? "history__over" : "history__within"}
                >
                  {minutes(task.estimateSeconds)} → {minutes(task.usedSeconds)}
                  {task.kind === "ran_out" ? " (ran out)" : ""}
                </span>
              </li>
            ))}
          </ul>
        )}
      </section>
      <div className="dialog-buttons">
        <button type="button" className="dialog-primary dialog-primary--coral text-14" onClick={onClose}>
          Done
        </button>
      </div>
    </ModalDialog>
  );
}

function TodayFigures({ today }: { today: DaySummary }) {
  const figures: [string, string][] = [
    ["Done", String(today.doneByHand)],
    ["Ran out", String(today.ranOut)],
    ["Budgeted", minutes(today.budgetedSeconds)],
    ["Used", minutes(today.usedSeconds)],
    ["Overrun", minutes(today.overrunSeconds)],
    ["Score", signed(today.score)],
  ];
  return (
    <section aria-labelledby="history-today" className="history__section">
      <h3 id="history-today" className="history__subheading text-12">
        Today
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
    .map((day) => `${weekday(day.date)}: ${day.doneByHand} done, ${day.ranOut} ran out`)
    .join("; ");
  return (
    <div className="history__chart" role="img" aria-label={`Tasks finished, last seven days. ${described}`}>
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
      <caption className="visually-hidden">The last seven days</caption>
      <thead>
        <tr>
          <th scope="col">Day</th>
          <th scope="col">Done</th>
          <th scope="col">Ran out</th>
          <th scope="col">Budget</th>
          <th scope="col">Used</th>
          <th scope="col">Over</th>
          <th scope="col">Score</th>
        </tr>
      </thead>
      <tbody>
        {[...days].reverse().map((day) => (
          <tr key={day.date}>
            <th scope="row">{weekday(day.date)}</th>
            <td>{day.doneByHand}</td>
            <td>{day.ranOut}</td>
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
