// This device's own records, kept in the data directory first:
//   <state directory>/sync/log-<first seq>.jsonl
// one JSON record a line, appended and flushed, never rewritten; a new file
// begins every kRecordsPerLogFile records. They are copied into the sync
// folder from here, so a folder that is away (an unmounted disk) loses
// nothing: its copy catches up when it is back. Thread-compatible: the
// state queue is its one caller.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "result.h"
#include "state/file_system.h"

namespace quorvelle {

inline constexpr std::uint64_t kRecordsPerLogFile = 10'000;
// A record's longest line; the page refuses longer ones in other logs too.
inline constexpr std::size_t kMaxRecordBytes = 64u << 10;

// "log-1.jsonl" for seq 1 to 10,000, "log-10001.jsonl" after.
std::string log_file_name(std::uint64_t seq);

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

 private:
  FileSystem& files_;
  std::filesystem::path directory_;
  std::string device_;
};

}  // namespace quorvelle
