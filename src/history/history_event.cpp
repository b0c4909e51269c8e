/*
 * Reads history events from JSON, checking each field, and writes them back. Log lines and the
 * page's calls share event_fields, so both meet the same types and ranges; they differ in what
 * surrounds it. A log line must carry "at", and unknown keys in it are ignored. The page's events
 * may hold only known keys, may give "at" only together with a device, and have a long title
 * shortened instead of refused. Checking stops at an event's first bad field, and the failure text
 * begins with that field's key.
 */
#include "history/history_event.h"

#include <array>
#include <limits>
#include <utility>

#include "history/history_time.h"

namespace quorvelle {
namespace {

constexpr std::size_t kMaxText = kMaxHistoryTextBytes;

// The names used in the log and by the page, for reading and writing alike. Renaming one makes log
// lines already written with it unreadable. The array's size must match its entries: a spare slot
// would hold an empty name, and a kind of "" would then be accepted.
constexpr std::array<std::pair<HistoryEventKind, std::string_view>, 8> kKinds{{
    {HistoryEventKind::kCompleted, "completed"},
    {HistoryEventKind::kRanOut, "ran_out"},
    {HistoryEventKind::kTimeAdded, "time_added"},
    {HistoryEventKind::kDeleted, "deleted"},
    {HistoryEventKind::kAway, "away"},
    {HistoryEventKind::kTimeGivenBack, "time_given_back"},
    {HistoryEventKind::kEditLost, "edit_lost"},
    {HistoryEventKind::kRestored, "restored"},
}};

// Whatever a state file can hold, so that no time the program accepted is
// refused here (the page keeps new times within the contract's
// taskSeconds; an older file's may be longer).
constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int32_t>::max();

// Each key that event_fields, its helpers and page_time look up has to be here, or page_event
// refuses it before it is read. A key that belongs to certain kinds also needs its condition in
// is_page_key.
constexpr std::array<std::string_view, 15> kPageKeys{
    "taskId",       "title",        "budgetSeconds", "usedSeconds", "kind",
    "addedSeconds", "scoreChange",  "from",          "until",       "cause",
    "givenBack",    "strikeUndone", "device",        "syncRecord",  "at"};
// A device's name, and "<device id>:<seq>": far shorter than a title.
constexpr std::size_t kMaxSyncText = 200;

// The limit counts bytes, not characters, and holds for each string read through here. A longer
// title in a log line is therefore a failure; only page_event shortens one first.
Result<std::string> text(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return Failure{std::string(key) + ": missing", ""};
  if (!found->is_string()) return Failure{std::string(key) + ": expected a string", ""};
  std::string value = found->get<std::string>();
  if (value.size() > kMaxText) return Failure{std::string(key) + ": too long", ""};
  return value;
}

// Both bounds are inclusive. `high` must be non-negative and below the largest int64, as it is
// cast to unsigned and `high + 1` is formed below. A number written with a fraction, even 5.0, is
// refused.
Result<std::int64_t> whole(const Json& object, const char* key, std::int64_t low,
                           std::int64_t high) {
  const auto found = object.find(key);
  if (found == object.end()) return Failure{std::string(key) + ": missing", ""};
  if (!found->is_number_integer())
    return Failure{std::string(key) + ": expected a whole number", ""};
  // A JSON number above the int64 range is held unsigned, and converting it directly could wrap to
  // a negative or even an allowed value. Anything above `high` becomes `high + 1` instead, which
  // the range check then refuses: with a high of 2, 18446744073709551615 turns into 3.
  const std::int64_t value =
      found->is_number_unsigned() && found->get<std::uint64_t>() > static_cast<std::uint64_t>(high)
          ? high + 1
          : found->get<std::int64_t>();
  if (value < low || value > high)
    return Failure{std::string(key) + ": out of range (" + std::to_string(low) + " to " +
                       std::to_string(high) + ")",
                   ""};
  return value;
}

Result<bool> flag(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return Failure{std::string(key) + ": missing", ""};
  if (!found->is_boolean()) return Failure{std::string(key) + ": expected a boolean", ""};
  return found->get<bool>();
}

// Any RFC 3339 UTC time, kept in the log's one form.
Result<std::string> time_of(const Json& object, const char* key) {
  Result<std::string> value = text(object, key);
  if (!value) return value;
  std::optional<std::string> time = history_time(value.value());
  if (!time) return Failure{std::string(key) + ": not a time", ""};
  return *time;
}

Result<AwayInterval> away_interval(const Json& object) {
  AwayInterval away;
  Result<std::string> from = time_of(object, "from");
  if (!from) return from.failure();
  Result<std::string> until = time_of(object, "until");
  if (!until) return until.failure();
  // Comparing the texts compares the times only because time_of has brought both to one form.
  // Equal times pass, so an absence may have no length.
  if (until.value() < from.value()) return Failure{"until: before from", ""};
  away.from = std::move(from.value());
  away.until = std::move(until.value());
  Result<std::string> cause = text(object, "cause");
  if (!cause) return cause.failure();
  const std::optional<AwayCause> known = away_cause_named(cause.value());
  if (!known) return Failure{"cause: expected \"sleep\", \"lock\", \"idle\" or \"clock\"", ""};
  away.cause = *known;
  Result<bool> given = flag(object, "givenBack");
  if (!given) return given.failure();
  away.givenBack = given.value();
  return away;
}

// The keys only some kinds have, required there.
Status kind_fields(const Json& object, HistoryEvent& event) {
  const bool away = event.kind == HistoryEventKind::kAway;
  const bool given_back = event.kind == HistoryEventKind::kTimeGivenBack;
  if (away) {
    Result<AwayInterval> interval = away_interval(object);
    if (!interval) return interval.failure();
    event.away = std::move(interval.value());
  }
  if (given_back) {
    Result<bool> undone = flag(object, "strikeUndone");
    if (!undone) return undone.failure();
    event.strikeUndone = undone.value();
  }
  return success();
}

// What another machine did: its name and the record it came in, together.
Status sync_fields(const Json& object, HistoryEvent& event) {
  const bool device = object.contains("device");
  // One key without the other is refused, so a non-empty device means that syncRecord is filled
  // too. page_time and history_event_json test the device alone on the strength of this.
  if (device != object.contains("syncRecord")) return Failure{"device: goes with syncRecord", ""};
  if (!device) return success();
  for (auto [key, field] : {std::pair{"device", &HistoryEvent::device},
                            std::pair{"syncRecord", &HistoryEvent::syncRecord}}) {
    Result<std::string> value = text(object, key);
    if (!value) return value.failure();
    if (value.value().empty() || value.value().size() > kMaxSyncText)
      return Failure{std::string(key) + ": expected 1 to 200 bytes", ""};
    event.*field = std::move(value.value());
  }
  return success();
}

// Everything but "at", read from `object`.
Result<HistoryEvent> event_fields(const Json& object) {
  if (!object.is_object()) return Failure{"expected an object", ""};
  HistoryEvent event;
  Result<std::string> task = text(object, "taskId");
  if (!task) return task.failure();
  event.taskId = std::move(task.value());
  Result<std::string> title = text(object, "title");
  if (!title) return title.failure();
  event.title = std::move(title.value());
  Result<std::string> kind = text(object, "kind");
  if (!kind) return kind.failure();
  bool known = false;
  for (const auto& [value, name] : kKinds) {
    if (kind.value() == name) {
      event.kind = value;
      known = true;
    }
  }
  if (!known)
    return Failure{
        "kind: expected \"completed\", \"ran_out\", \"time_added\", \"deleted\", \"away\", "
        "\"time_given_back\", \"edit_lost\" or \"restored\"",
        ""};
  for (auto [key, field] : {std::pair{"budgetSeconds", &HistoryEvent::budgetSeconds},
                            std::pair{"usedSeconds", &HistoryEvent::usedSeconds},
                            std::pair{"addedSeconds", &HistoryEvent::addedSeconds}}) {
    Result<std::int64_t> seconds = whole(object, key, 0, kMaxSeconds);
    if (!seconds) return seconds.failure();
    event.*field = seconds.value();
  }
  // These bounds hold for log lines as well as for the page: narrowing them would make lines
  // already written with the dropped values unreadable.
  Result<std::int64_t> score = whole(object, "scoreChange", -1, 2);
  if (!score) return score.failure();
  event.scoreChange = static_cast<int>(score.value());
  Status own = kind_fields(object, event);
  if (!own) return own.failure();
  Status elsewhere = sync_fields(object, event);
  if (!elsewhere) return elsewhere.failure();
  return event;
}

// Whether `key` belongs on an event of `kind`, as the page sends it.
bool is_page_key(const std::string& key, const Json& kind) {
  bool known = false;
  for (std::string_view page_key : kPageKeys) known = known || key == page_key;
  if (!known) return false;
  // These keys are refused on other kinds, where event_fields would silently ignore them. With
  // "kind" absent the comparison is against null, so they are refused there too.
  if (key == "from" || key == "until" || key == "cause" || key == "givenBack")
    return kind == "away";
  if (key == "strikeUndone") return kind == "time_given_back";
  return true;
}

// "at" from the page only with what another machine did: its own time.
Status page_time(const Json& item, HistoryEvent& event) {
  if (!item.is_object() || !item.contains("at")) return success();
  // Needs event_fields to have run on this event, as that is what fills the device.
  if (event.device.empty()) return Failure{"at: only for what another machine did", ""};
  Result<std::string> at = time_of(item, "at");
  if (!at) return at.failure();
  event.at = std::move(at.value());
  return success();
}

// One event from the page: only its keys, a long title shortened.
Result<HistoryEvent> page_event(const Json& item) {
  if (item.is_object()) {
    const Json kind = item.value("kind", Json());
    for (const auto& [key, value] : item.items()) {
      if (!is_page_key(key, kind)) return Failure{key + ": not a history key", ""};
    }
    if (const auto title = item.find("title");
        title != item.end() && title->is_string() &&
        title->get_ref<const std::string&>().size() > kMaxText) {
      // Works on a copy, as the caller's JSON is const, and only for a long title, so that other
      // events aren't copied. Without the shortening, text() would refuse the whole event.
      Json shortened = item;
      shortened["title"] = shortened_title(title->get<std::string>());
      Result<HistoryEvent> event = event_fields(shortened);
      if (!event) return event;
      if (Status at = page_time(item, event.value()); !at) return at.failure();
      return event;
    }
  }
  Result<HistoryEvent> event = event_fields(item);
  if (!event) return event;
  if (Status at = page_time(item, event.value()); !at) return at.failure();
  return event;
}

}  // namespace

std::string_view history_kind_name(HistoryEventKind kind) {
  // A kind without an entry gives "", which parse_history_line would refuse when the line is read
  // back, so a new kind needs its entry in kKinds.
  for (const auto& [value, name] : kKinds)
    if (value == kind) return name;
  return "";
}

PageHistoryEvents read_page_history_events(const Json& events) {
  PageHistoryEvents read;
  // A fault of the whole call refuses everything in it; a fault of one event, further down,
  // refuses only that event.
  if (!events.is_array()) {
    read.refused.emplace_back("events: expected an array");
    return read;
  }
  if (events.size() > kMaxHistoryEventsPerCall) {
    read.refused.emplace_back("events: too many at once");
    return read;
  }
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Json& item = events[i];
    const std::string where = "events[" + std::to_string(i) + "]";
    Result<HistoryEvent> event = page_event(item);
    if (!event) {
      // The index is the event's place in the page's array, not in `read.events`, which closes up
      // over refused ones. If the second of three has no title, the text is "events[1].title:
      // missing" and two events are returned.
      read.refused.push_back(where + "." + event.failure().text);
      continue;
    }
    read.events.push_back(std::move(event.value()));
  }
  return read;
}

std::string shortened_title(std::string title) {
  if (title.size() <= kMaxText) return title;
  static constexpr std::string_view kEllipsis = "\u2026";
  // Leaves room for the ellipsis, three bytes in UTF-8, so the result never exceeds the limit.
  // title[end] is the first byte dropped: if it continues a character, the cut moves back to that
  // character's first byte and the character goes whole. A four-byte one that begins at end - 1
  // moves the cut back by one.
  std::size_t end = kMaxText - kEllipsis.size();
  // Back to the start of a character.
  while (end > 0 && (static_cast<unsigned char>(title[end]) & 0xC0) == 0x80) --end;
  title.resize(end);
  title += kEllipsis;
  return title;
}

Json history_event_json(const HistoryEvent& event) {
  // Writes the keys that event_fields and time_of require, and the optional ones only when they
  // are set, so that a valid event reads back from its line. An event of kind kAway without its
  // interval, or of kTimeGivenBack without strikeUndone, would give a line that can't be read.
  Json json{{"at", event.at},
            {"taskId", event.taskId},
            {"title", event.title},
            {"budgetSeconds", event.budgetSeconds},
            {"usedSeconds", event.usedSeconds},
            {"kind", history_kind_name(event.kind)},
            {"addedSeconds", event.addedSeconds},
            {"scoreChange", event.scoreChange}};
  if (const auto& away = event.away) {
    json["from"] = away->from;
    json["until"] = away->until;
    json["cause"] = away_cause_name(away->cause);
    json["givenBack"] = away->givenBack;
  }
  if (event.strikeUndone) json["strikeUndone"] = *event.strikeUndone;
  if (!event.device.empty()) {
    json["device"] = event.device;
    json["syncRecord"] = event.syncRecord;
  }
  return json;
}

std::string history_line(const HistoryEvent& event) {
  // JSON escapes line breaks inside texts, so the one added here is the only one and each event
  // stays on its own line. Invalid UTF-8 becomes the replacement character; dump's default handler
  // would throw on it.
  return history_event_json(event).dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

Result<HistoryEvent> parse_history_line(std::string_view line) {
  Result<Json> parsed = parse_strict_json(line);
  if (!parsed) return parsed.failure();
  Result<HistoryEvent> event = event_fields(parsed.value());
  if (!event) return event.failure();
  // Required here, unlike in the page's events, and read separately because event_fields leaves
  // "at" alone.
  Result<std::string> at = time_of(parsed.value(), "at");
  if (!at) return at.failure();
  event.value().at = std::move(at.value());
  return event;
}

}  // namespace quorvelle
