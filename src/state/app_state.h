// The state document: one AppState holding the score, the task queue, the
// completion counters, save metadata and preferences. The host only checks
// its shape on reading, stamps `meta` on saving and creates a fresh one when
// there is nothing to load; the page makes every other change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "version.h"

namespace quorvelle {

struct TaskHistoryEntry {
  std::string type;  // free text here; the page knows the kinds
  std::optional<std::int32_t> amountSeconds = std::nullopt;
  std::string at;
};

struct Task {
  std::string id;
  std::string title;
  std::string createdAt;
  std::string updatedAt;
  std::optional<std::string> completedAt = std::nullopt;
  std::optional<std::int32_t> timeAssignedSeconds = std::nullopt;
  std::optional<std::int32_t> remainingSeconds = std::nullopt;
  std::string status;  // free text here; the page normalises it
  std::optional<bool> isPaused = std::nullopt;
  std::vector<TaskHistoryEntry> history = {};
};

struct Stats {
  std::int32_t totalCompleted = 0;
  std::int32_t todayCompleted = 0;
  std::string lastCompletionDate;
};

struct Meta {
  std::string lastSavedAt;
  std::string appVersion;
};

struct Preferences {
  bool alwaysOnTop = true;
};

struct AppState {
  std::int32_t score = 0;
  std::vector<Task> tasks;
  Stats stats;
  Meta meta;
  Preferences preferences;
};

// The fresh document used when there is nothing to load: nothing scored or
// queued, pinned, stamped with the host's current time and version.
AppState create_empty_state();

// Reads a document strictly: a missing required key, a key that occurs twice
// in one object, a wrong JSON type, an integer with a fraction, an exponent
// or outside the signed 32-bit range, or anything but white space after the
// document refuses the whole document, with a message naming the key (as a
// path such as "tasks[2].history") and the reason. Optional keys may be
// missing or null. Unknown keys are checked for repeats only, then dropped.
Result<AppState> parse_app_state(std::string_view text);

// The same rules for a document under the key "state" of an arguments
// object, whose other keys are ignored.
Result<AppState> parse_state_argument(std::string_view arguments);

// Two-space pretty text with keys in their fixed order and absent values
// left out; plain UTF-8, no final line break. Fails when a text is not UTF-8.
Result<std::string> serialize_app_state(const AppState& state);

}  // namespace quorvelle
