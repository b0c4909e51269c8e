// The history log beside the state file:
//   <state directory>/history.jsonl
// one JSON object a line, appended and flushed for each batch of events,
// never rewritten. A damaged line is skipped (with a line on stderr) and
// the rest is read, in memory bounded by the longest line. Thread-safe.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "history/history_event.h"
#include "result.h"
#include "state/file_system.h"

namespace quorvelle {

// An event's longest title, escaped, with room to spare; a longer line is
// not the log's and is skipped unread.
inline constexpr std::size_t kMaxHistoryLineBytes = 128u << 10;

struct HistoryRead {
  std::vector<HistoryEvent> events;
  // Damaged lines that were skipped.
  std::size_t skipped = 0;
};

class HistoryLog {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  HistoryLog(FileSystem& files, std::filesystem::path directory,
             Clock clock = std::chrono::system_clock::now);

  std::filesystem::path path() const { return directory_ / "history.jsonl"; }

  // Stamps every event with the time now (but those done on another
  // machine, which keep theirs) and appends them, all or none.
  // Fails with "Failed to write the history" and the OS reason.
  Status append(std::vector<HistoryEvent> events);

  // The events at or after `since` (a time as the log writes them; empty
  // for all). No file is no history.
  Result<HistoryRead> read(std::string_view since = "");

 private:
  FileSystem& files_;
  std::filesystem::path directory_;
  Clock clock_;
  std::mutex mutex_;
};

}  // namespace quorvelle
