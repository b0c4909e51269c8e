// This device's own records, kept in the data directory first:
//   <state directory>/sync/log-<first seq>.jsonl
// one JSON record a line, appended and flushed, never rewritten; a new file
// begins every kRecordsPerLogFile records. They are copied into the sync
// folder from here, so a folder that is away (an unmounted disk) loses
// nothing: its copy catches up when it is back. Thread-compatible: the
// state queue is its one caller.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contract.h"
#include "result.h"
#include "state/file_system.h"

namespace quorvelle {

inline constexpr std::uint64_t kRecordsPerLogFile = kSyncRecordsPerLogFile;
// A record's longest line; the page refuses longer ones in other logs too.
inline constexpr std::size_t kMaxRecordBytes = kSyncRecordBytes;

// "log-1.jsonl" for seq 1 to 10,000, "log-10001.jsonl" after.
std::string log_file_name(std::uint64_t seq);

// The first seq of a log file's name; 0 for a name that isn't one.
std::uint64_t log_first_seq(std::string_view name);

struct LogFile {
  std::string name;
  std::uintmax_t size = 0;
};

class OwnLog {
 public:
  OwnLog(FileSystem& files, std::filesystem::path state_directory, std::string device);

  std::filesystem::path directory() const { return directory_; }
  const std::string& device() const { return device_; }

  // Appends `lines` (one record each, without newlines), flushed, all or
  // none. Each must be a JSON object of this device with a whole seq from
  // 1, at most kMaxRecordBytes: anything else is refused, naming the line.
  Status append(const std::vector<std::string>& lines);

  // The log files there are, in the order of their records.
  Result<std::vector<LogFile>> files();

  // Once every device has a snapshot that rests on this device's first
  // records, their files go: the snapshot of this device's that stands for
  // them is kept here first (`snapshot-<stamp>.json`, written whole and
  // flushed, the one before it removed), so that a new folder, or one that
  // lost its snapshots, still has what they said.
  Status keep_base(std::string_view name, std::string_view text);
  // The snapshot keep_base kept, if any: its name and size.
  Result<std::optional<LogFile>> base();
  // Removes the log files whose records all lie at or below `up_to`, never
  // the newest one (where the log goes on): the names removed.
  Result<std::vector<std::string>> remove_through(std::uint64_t up_to);

 private:
  FileSystem& files_;
  std::filesystem::path directory_;
  std::string device_;
};

}  // namespace quorvelle
