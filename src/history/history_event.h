// One line of the history log: something that happened to a task.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contract.h"
#include "history/away_cause.h"
#include "result.h"
#include "state/strict_json.h"

namespace quorvelle {

enum class HistoryEventKind {
  kCompleted,
  kRanOut,
  kTimeAdded,
  kDeleted,
  kAway,
  kTimeGivenBack,
  // Of two edits of one field on two machines, the one that lost: its title
  // (or, when the time lost, its budget).
  kEditLost,
  // A delete undone: the task is back.
  kRestored
};

// An absence, on the "away" event: when it began and ended (history times),
// why, and whether the time the clock counted meanwhile was given back.
struct AwayInterval {
  std::string from;
  std::string until;
  AwayCause cause = AwayCause::kSleep;
  bool givenBack = false;

  bool operator==(const AwayInterval&) const = default;
};

struct HistoryEvent {
  // When the host wrote it: UTC, "2026-12-17T06:50:00.123Z" (one width, so
  // that the texts sort as the times do).
  std::string at;
  std::string taskId;
  std::string title;
  // The task's time budget at that moment, and how much of it was used.
  std::int64_t budgetSeconds = 0;
  std::int64_t usedSeconds = 0;
  HistoryEventKind kind = HistoryEventKind::kCompleted;
  // Time added: this time's amount; completed, ran out or deleted: all the
  // time ever added to the task (its first estimate is the budget less it).
  std::int64_t addedSeconds = 0;
  int scoreChange = 0;
  // "away" only: the task is the one active when the user left (empty when
  // none), usedSeconds what the clock counted while they were away.
  std::optional<AwayInterval> away;
  // "time_given_back" only: usedSeconds is the time given back; true when
  // the clock had run the task out while the user was away, and that was
  // undone with its point.
  std::optional<bool> strikeUndone;
  // Done on another of the user's machines (sync): its name, and the record
  // it came in ("<device id>:<seq>"), so that it is told once. Its `at` is
  // that machine's; "" for what was done here.
  std::string device;
  std::string syncRecord;
};

std::string_view history_kind_name(HistoryEventKind kind);

// The page's events, sent with a save: each must have every key but "at",
// of the right type and within range, the keys of its kind ("away": from,
// until, cause, givenBack; "time_given_back": strikeUndone), and nothing
// else but, for what another machine did, "device", "syncRecord" and its
// "at", all three. Those that do are
// taken and the others refused, each with its reason ("events[2].kind:
// ..."), so that one bad event never holds back the rest. A longer title
// is shortened to the limit, ending in "…", never refused.
struct PageHistoryEvents {
  std::vector<HistoryEvent> events;
  std::vector<std::string> refused;
};
PageHistoryEvents read_page_history_events(const Json& events);

// `title` cut to kMaxHistoryTextBytes at a character's start, with "…".
std::string shortened_title(std::string title);

// A log line, and one read back (keys a later version adds are ignored).
std::string history_line(const HistoryEvent& event);
Result<HistoryEvent> parse_history_line(std::string_view line);

Json history_event_json(const HistoryEvent& event);

}  // namespace quorvelle
