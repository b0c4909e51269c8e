/*
 * Turns history events into CSV text, one row for each event under a fixed header. history_csv
 * gathers a row's values as plain text from the small helpers, then passes each through csv_field,
 * so stripping, formula guarding and quoting happen in one place and the helpers needn't think of
 * them. Times are kept in UTC and become local only here. A value that doesn't apply becomes an
 * empty field, so the columns stay aligned.
 */
#include "history/history_csv.h"

#include <array>
#include <cstdio>
#include <ctime>

#include "state/utf8.h"

namespace quorvelle {
namespace {

// One leading minus, digits and at most one point: "-1" and "2.5" pass, while "-", ".", "1.2.3"
// and "-1+2" don't. csv_field relies on this to leave negative numbers without an apostrophe.
bool is_plain_number(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  if (text.empty()) return false;
  bool digits = false;
  bool point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

// Minutes with at most one decimal: "25", "2.5".
std::string minutes(std::int64_t seconds) {
  // Adding 30 before dividing by 60 rounds to the nearest tenth for the non-negative seconds kept
  // here: 100 seconds give 1030 / 60 = 17, so "1.7"; 1500 give 250, so "25".
  const std::int64_t tenths = (seconds * 10 + 30) / 60;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text;
}

std::string_view outcome(HistoryEventKind kind) {
  switch (kind) {
    case HistoryEventKind::kCompleted:
      return "completed";
    case HistoryEventKind::kRanOut:
      return "ran out";
    case HistoryEventKind::kTimeAdded:
      return "time added";
    case HistoryEventKind::kDeleted:
      return "deleted";
    case HistoryEventKind::kAway:
      return "away";
    case HistoryEventKind::kTimeGivenBack:
      return "time given back";
    case HistoryEventKind::kRestored:
      return "restored";
    case HistoryEventKind::kEditLost:
      return "edit lost";
  }
  return "";
}

// "2026-12-17T06:50:00.123Z" in local time: {"2026-12-17", "07:50"}.
std::pair<std::string, std::string> local_date_and_time(const std::string& at) {
  std::tm utc{};
  // Stops after the seconds, so a fraction and the "Z" are ignored and the text is taken to be
  // UTC. With fewer than six numbers both parts come back empty, and the row is still written.
  if (std::sscanf(at.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &utc.tm_year, &utc.tm_mon, &utc.tm_mday,
                  &utc.tm_hour, &utc.tm_min, &utc.tm_sec) != 6) {
    return {"", ""};
  }
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
  // timegm reads the fields as UTC; mktime would take them for local time and shift each row by
  // the zone's offset.
  const std::time_t seconds = timegm(&utc);
  std::tm local{};
  localtime_r(&seconds, &local);
  char date[16];
  char time[8];
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  std::strftime(time, sizeof time, "%H:%M", &local);
  return {date, time};
}

// "2026-12-17 07:50" in local time, or "" for no time.
std::string local_moment(const std::string& at) {
  const auto [date, time] = local_date_and_time(at);
  return date.empty() ? "" : date + " " + time;
}

std::string yes_or_no(bool value) { return value ? "yes" : "no"; }

// The columns only some rows fill: an absence's start, end, cause and
// whether its time was given back; on a give-back row, whether a run-out
// was undone.
std::array<std::string, 4> away_columns(const HistoryEvent& event) {
  if (const auto& away = event.away) {
    return {local_moment(away->from), local_moment(away->until),
            std::string(away_cause_name(away->cause)), yes_or_no(away->givenBack)};
  }
  // Presence marks a give-back row, the value what it undid: a false still prints "yes".
  if (event.strikeUndone) return {"", "", "", *event.strikeUndone ? "run-out undone" : "yes"};
  return {"", "", "", ""};
}

}  // namespace

std::string csv_field(std::string_view text) {
  // Control characters other than line breaks and tabs would cut a reader
  // short (a NUL ends a C string) or garble a terminal.
  std::string field;
  field.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const std::size_t control =
        c == '\t' || c == '\n' || c == '\r' ? 0 : control_length(text.substr(i));
    if (control == 0) {
      field += c;
    } else {
      // The loop's own ++i skips the last byte of the control character.
      i += control - 1;
    }
  }
  // Tested after the stripping, so a control character in front of "=" can't hide it, and before
  // the quoting, which would put a quote first. The title =A,B becomes '=A,B and then "'=A,B".
  if (!field.empty() && !is_plain_number(field) &&
      (field.front() == '=' || field.front() == '+' || field.front() == '-' ||
       field.front() == '@' || field.front() == '\t' || field.front() == '\r')) {
    field.insert(0, "'");
  }
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string history_csv(const std::vector<HistoryEvent>& events) {
  std::string csv =
      "date,time,title,budget minutes,used minutes,outcome,score change,away from,away until,"
      "away cause,given back\r\n";
  for (const HistoryEvent& event : events) {
    const auto [date, time] = local_date_and_time(event.at);
    const auto [from, until, cause, given_back] = away_columns(event);
    // In the header's order: a column added to one must be added to the other at the same place.
    const std::string fields[] = {date,
                                  time,
                                  event.title,
                                  minutes(event.budgetSeconds),
                                  minutes(event.usedSeconds),
                                  std::string(outcome(event.kind)),
                                  std::to_string(event.scoreChange),
                                  from,
                                  until,
                                  cause,
                                  given_back};
    bool first = true;
    for (const std::string& field : fields) {
      if (!first) csv += ',';
      csv += csv_field(field);
      first = false;
    }
    csv += "\r\n";
  }
  return csv;
}

}  // namespace quorvelle
