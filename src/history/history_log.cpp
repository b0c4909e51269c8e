/*
 * Appends batches of events to the log as JSON lines and reads them back. An append fills in
 * missing times, joins the whole batch into one text and hands it over in a single call; a read
 * goes through the file line by line and keeps what parses. Both hold the same mutex, so a read
 * through this object never meets an append half done.
 */
#include "history/history_log.h"

#include "log.h"
#include "state/durable_write.h"
#include "state/timestamp.h"

namespace quorvelle {

HistoryLog::HistoryLog(FileSystem& files, std::filesystem::path directory, Clock clock)
    : files_(files), directory_(std::move(directory)), clock_(std::move(clock)) {}

Status HistoryLog::append(std::vector<HistoryEvent> events) {
  if (events.empty()) return success();
  std::lock_guard lock(mutex_);
  // Read once and under the lock: the batch shares one time, and batches are stamped in the order
  // in which they are written.
  const std::string at = utc_millis_text(clock_());
  std::string lines;
  for (HistoryEvent& event : events) {
    // What another machine did keeps that machine's time.
    if (event.at.empty()) event.at = at;
    lines += history_line(event);
  }
  if (Status made = create_directories_durably(files_, directory_); !made) {
    return Failure{"Failed to write the history", made.failure().text};
  }
  // Asked before the append, since afterwards the file exists either way. If the question itself
  // fails, the directory is flushed as for a new file.
  Result<FileInfo> before = files_.stat(path());
  if (Status appended = files_.append_to_file(path(), lines); !appended) {
    return Failure{"Failed to write the history", appended.failure().text};
  }
  // A new file's name is on stable storage only once its directory is.
  if (!before || !before.value().exists) {
    if (Status flushed = files_.flush_directory(directory_); !flushed) {
      return Failure{"Failed to write the history", flushed.failure().text};
    }
  }
  return success();
}

Result<HistoryRead> HistoryLog::read(std::string_view since) {
  std::lock_guard lock(mutex_);
  Result<FileInfo> info = files_.stat(path());
  // Only a stat that succeeds and finds no file means an empty history; after a failed one,
  // read_lines decides.
  if (info && !info.value().exists) return HistoryRead{};
  HistoryRead read;
  std::size_t number = 0;
  const auto skip = [&](const std::string& why) {
    ++read.skipped;
    log_error("Skipping line " + std::to_string(number) + " of " + path().string() + ": " + why);
  };
  Status visited =
      files_.read_lines(path(), kMaxHistoryLineBytes, [&](std::optional<std::string_view> line) {
        // Blank and skipped lines count too, so that the number in the message is the line's place
        // in the file.
        ++number;
        if (!line) return skip("longer than " + std::to_string(kMaxHistoryLineBytes) + " bytes");
        if (line->empty()) return;
        // Lines before `since` are passed over unread: they begin with their time.
        static constexpr std::string_view kAtPrefix = "{\"at\":\"";
        if (!since.empty() && line->starts_with(kAtPrefix) &&
            line->substr(kAtPrefix.size(), since.size()) < since) {
          return;
        }
        Result<HistoryEvent> event = parse_history_line(*line);
        if (!event) return skip(event.failure().text);
        // Catches the early events whose line doesn't begin with "at" and so got past the check
        // above.
        if (!since.empty() && event.value().at < since) return;
        read.events.push_back(std::move(event.value()));
      });
  if (!visited) return Failure{"Failed to read the history", visited.failure().text};
  return read;
}

}  // namespace quorvelle
