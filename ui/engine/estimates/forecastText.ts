// The forecast as the header, the spotlight and a panel's tooltip say it:
// "All 6 done around 17:40 (4 in 5 chances by 18:30)", in the user's
// language and clock; and as `status --json` gives it, in UTC.
import { perLocale } from "../../i18n/perLocale";
import { t } from "../../i18n/translate";
import type { TimedForecast } from "./estimateRecord";

const clocks = perLocale((locale) => {
  const time = { hour: "numeric", minute: "2-digit" } as const;
  return {
    today: new Intl.DateTimeFormat(locale, time),
    thisWeek: new Intl.DateTimeFormat(locale, { weekday: "short", ...time }),
    later: new Intl.DateTimeFormat(locale, { dateStyle: "medium", timeStyle: "short" }),
  };
});

/** "17:40" today, "Tue 09:15" within the week, "12 Jan 2027, 09:15" beyond. */
function clockTime(ms: number, nowMs: number): string {
  const { today, thisWeek, later } = clocks();
  if (new Date(ms).toDateString() === new Date(nowMs).toDateString()) return today.format(ms);
  return (ms - nowMs < 6 * 86_400_000 ? thisWeek : later).format(ms);
}

/** The whole forecast; `short`, the likely end alone (for the header, where room is scarce). */
export function forecastText(forecast: TimedForecast, short = false): string {
  const likely = clockTime(forecast.likelyEndMs, forecast.atMs);
  const late = clockTime(forecast.lateEndMs, forecast.atMs);
  const values = { shape: forecast.tasks === 1 ? "one" : "other", count: forecast.tasks, likely, late };
  const ends = t(late === likely || short ? "forecast.likely" : "forecast.likelyLate", values);
  return forecast.untimed > 0 && !short
    ? `${ends} · ${t("forecast.untimed", { count: forecast.untimed })}`
    : ends;
}

/** UTC, to the second: "2026-12-18T17:40:00Z". */
function utc(ms: number): string {
  return new Date(Math.round(ms / 1000) * 1000).toISOString().replace(".000Z", "Z");
}

export interface StatusForecast {
  likelyEnd: string;
  lateEnd: string;
  basedOn: number;
}

export function statusForecast(forecast: TimedForecast): StatusForecast {
  return {
    likelyEnd: utc(forecast.likelyEndMs),
    lateEnd: utc(forecast.lateEndMs),
    basedOn: forecast.basedOn,
  };
}
