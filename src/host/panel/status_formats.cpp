/*
 * Turns the status JSON a running copy sends into the single line that is printed. read_status
 * parses the text and checks its fields first; status_output_line then reads those fields with
 * at() and get(), which throw on a missing key or a wrong type, so a status has to pass the check
 * before it is formatted. An absent status is valid input and stands for no running copy. Text
 * from the status goes through printable_text in the plain and waybar formats, while the JSON
 * format relies on JSON's own escaping.
 */
#include "host/panel/status_formats.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "host/command_line/page_command_lines.h"
#include "i18n/translations.h"

namespace quorvelle {
namespace {

// The whole characters of `text` (UTF-8), counted as terminals and bars
// mostly do: one a code point.
std::size_t characters(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // UTF-8 continuation bytes have the form 10xxxxxx; counting the other bytes counts code
    // points, so "é" (two bytes) counts as one.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// `text` cut to `width` characters, the last of them "…" when cut.
std::string cut(const std::string& text, std::size_t width) {
  if (characters(text) <= width) return text;
  if (width == 0) return "";
  std::size_t kept = 0;
  std::size_t end = 0;
  while (end < text.size()) {
    std::size_t next = end + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    // Stops one short of the width to leave room for the ellipsis: "abcdef" cut to 4 keeps "abc"
    // and adds "…". The step to next always covers a whole code point, so none is split.
    if (kept + 1 == width) break;
    ++kept;
    end = next;
  }
  return text.substr(0, end) + "\u2026";
}

std::string markup_escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '&') {
      escaped += "&amp;";
    } else if (c == '<') {
      escaped += "&lt;";
    } else if (c == '>') {
      escaped += "&gt;";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string tasks_left_text(std::int64_t count) {
  // The count is given twice: once to choose the plural form for the language, once to fill in the
  // number.
  return text_format(trn("%lld task left", "%lld tasks left", static_cast<unsigned long>(count)),
                     static_cast<long long>(count));
}

Json waybar(const std::optional<Json>& status, const StatusOutput& output) {
  // The same four keys are returned in every case, whether or not a copy runs.
  if (!status)
    return Json{
        {"text", ""}, {"tooltip", tr(kNotRunningText)}, {"class", "stopped"}, {"percentage", 0}};
  const Json& fields = status->at("status");
  const bool has_task = fields.at("title").is_string();
  const bool away = fields.at("away").get<bool>();
  const std::string score =
      text_format(tr("Score %lld"), static_cast<long long>(fields.at("score").get<std::int64_t>()));
  const std::string left = tasks_left_text(fields.at("tasksLeft").get<std::int64_t>());
  if (!has_task) {
    return Json{{"text", tr("No active task")},
                {"tooltip", std::string(tr("No active task")) + "\n" + score + " \u00b7 " + left},
                {"class", away ? "away" : "idle"},
                {"percentage", 0}};
  }
  const std::string title = printable_text(fields.at("title").get<std::string>());
  const std::string clock =
      status->at("clock").is_string() ? printable_text(status->at("clock").get<std::string>()) : "";
  std::string text = title;
  if (output.maxWidth) {
    const std::size_t clock_width = clock.empty() ? 0 : characters(clock) + 1;
    // The clock and its space are taken off the width first. With a width of 12 and the clock
    // "24:10", 6 are left for the title; with a width of 6 nothing is left and the title is
    // dropped. The comparison also keeps the unsigned subtraction from wrapping.
    text = *output.maxWidth > clock_width ? cut(title, *output.maxWidth - clock_width) : "";
  }
  // The time is kept whole, even past a width too small for it.
  if (!clock.empty()) text += (text.empty() ? "" : " ") + clock;
  int percentage = 0;
  const Json& budget = status->at("budgetSeconds");
  const Json& remaining = fields.at("remainingSeconds");
  // Without a positive budget and a numeric remaining time the share stays 0, which also avoids a
  // division by zero.
  if (budget.is_number() && budget.get<double>() > 0 && remaining.is_number()) {
    const double used = 1.0 - remaining.get<double>() / budget.get<double>();
    // A budget of 1500 with 600 remaining gives 0.6, so 60. A negative remaining time would give
    // more than 1 and is held at 100.
    percentage = static_cast<int>(std::lround(std::clamp(used, 0.0, 1.0) * 100));
  }
  const bool paused = fields.at("paused").get<bool>();
  std::string tooltip =
      title + "\n" +
      (clock.empty() ? tr("No time set") : text_format(tr("%s left"), clock.c_str())) +
      (paused ? tr(" (paused)") : "") + (away ? tr(" (away)") : "") + "\n" + score + " \u00b7 " +
      left;
  // The page's forecast of the queue's end, in the user's language.
  const auto forecast = status->find("forecast");
  if (forecast != status->end() && forecast->is_string())
    tooltip += "\n" + printable_text(forecast->get<std::string>());
  // Escaped only after the cut: escaping earlier would count "&amp;" as five characters and could
  // cut it in half.
  return Json{{"text", markup_escaped(text)},
              {"tooltip", markup_escaped(tooltip)},
              {"class", away     ? "away"
                        : paused ? "paused"
                                 : "running"},
              {"percentage", percentage}};
}

}  // namespace

Result<Json> read_status(const std::string& text) {
  Result<Json> parsed = parse_strict_json(text);
  if (!parsed) return Failure{"Quorvelle sent a status that isn't JSON", parsed.failure().text};
  const Json& status = parsed.value();
  const auto has = [](const Json& object, const char* key, bool (Json::*is)() const noexcept) {
    const auto found = object.find(key);
    return found != object.end() && ((*found).*is)();
  };
  // The clock and the budget need only be present: the formatter tests their types itself, so null
  // is accepted for both.
  if (!status.is_object() || !has(status, "line", &Json::is_string) ||
      !has(status, "status", &Json::is_object) || !status.contains("clock") ||
      !status.contains("budgetSeconds")) {
    return Failure{"Quorvelle sent a status without its fields", ""};
  }
  const Json& fields = status.at("status");
  // The title and the remaining time may likewise be null, as when there is no task; the others
  // are read without a test and so must have the right type.
  if (!fields.contains("title") || !fields.contains("remainingSeconds") ||
      !has(fields, "paused", &Json::is_boolean) || !has(fields, "away", &Json::is_boolean) ||
      !has(fields, "score", &Json::is_number_integer) ||
      !has(fields, "tasksLeft", &Json::is_number_integer)) {
    return Failure{"Quorvelle sent a status without its fields", ""};
  }
  return parsed;
}

std::string status_output_line(const std::optional<Json>& status, const StatusOutput& output) {
  switch (output.format) {
    case StatusFormat::kText:
      return status ? printable_text(status->at("line").get<std::string>()) : tr(kNotRunningText);
    case StatusFormat::kJson: {
      Json fields = status ? status->at("status") : Json::object();
      // Added to a copy of the fields, replacing any "running" sent with them; with no status the
      // line is {"running":false}.
      fields["running"] = status.has_value();
      return fields.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    case StatusFormat::kWaybar:
      return waybar(status, output).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  return "";
}

}  // namespace quorvelle
