#include "history/history_log.h"

#include <ctime>

#include "log.h"

namespace quorvelle {

std::string history_time(std::chrono::system_clock::time_point time) {
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  long fraction = static_cast<long>(millis % 1000);
  if (fraction < 0) {
    fraction += 1000;
    seconds -= 1;
  }
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, fraction);
  return text;
}

HistoryLog::HistoryLog(FileSystem& files, std::filesystem::path directory, Clock clock)
    : files_(files), directory_(std::move(directory)), clock_(std::move(clock)) {}

Status HistoryLog::append(std::vector<HistoryEvent> events) {
  if (events.empty()) return success();
  std::lock_guard lock(mutex_);
  const std::string at = history_time(clock_());
  std::string lines;
  for (HistoryEvent& event : events) {
    event.at = at;
    lines += history_line(event);
  }
  if (Status made = files_.create_directories(directory_); !made) {
    return Failure{"Failed to write the history", made.failure().text};
  }
  if (Status appended = files_.append_to_file(path(), lines); !appended) {
    return Failure{"Failed to write the history", appended.failure().text};
  }
  return success();
}

Result<HistoryRead> HistoryLog::read(std::string_view since) {
  std::lock_guard lock(mutex_);
  Result<FileInfo> info = files_.stat(path());
  if (info && !info.value().exists) return HistoryRead{};
  Result<std::string> text = files_.read_file(path(), kMaxHistoryFileBytes);
  if (!text) return Failure{"Failed to read the history", text.failure().text};
  HistoryRead read;
  const std::string_view all = text.value();
  std::size_t number = 0;
  for (std::size_t start = 0; start < all.size();) {
    std::size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = all.substr(start, end - start);
    start = end + 1;
    ++number;
    if (line.empty()) continue;
    // Lines before `since` are passed over unread: they begin with their time.
    static constexpr std::string_view kAtPrefix = "{\"at\":\"";
    if (!since.empty() && line.starts_with(kAtPrefix) &&
        line.substr(kAtPrefix.size(), since.size()) < since) {
      continue;
    }
    Result<HistoryEvent> event = parse_history_line(line);
    if (!event) {
      ++read.skipped;
      log_error("Skipping line " + std::to_string(number) + " of " + path().string() + ": " +
                event.failure().text);
      continue;
    }
    if (!since.empty() && event.value().at < since) continue;
    read.events.push_back(std::move(event.value()));
  }
  return read;
}

}  // namespace quorvelle
