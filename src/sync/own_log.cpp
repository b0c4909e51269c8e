/*
 * Stores this device's records as JSON lines in files that each cover a fixed block of seqs, next
 * to a snapshot file called the base. A file's name gives the first seq of its block, so
 * appending, listing and removing all work out from names alone which records belong where,
 * without opening a log. Nothing is cached between calls: each one looks at the directory afresh.
 */
#include "sync/own_log.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "state/durable_write.h"
#include "state/strict_json.h"

namespace quorvelle {
namespace {

// The seq of a record line of `device`, or why the line isn't one.
Result<std::uint64_t> record_seq(std::string_view line, std::string_view device) {
  if (line.size() > kMaxRecordBytes) return Failure{"longer than a record may be", ""};
  // A line break between JSON tokens is plain white space to the parser, so it has to be refused
  // here to keep one record per line.
  if (line.find('\n') != std::string_view::npos) return Failure{"more than one line", ""};
  Result<Json> parsed = parse_strict_json(line);
  if (!parsed) return parsed.failure();
  const Json& record = parsed.value();
  if (!record.is_object()) return Failure{"not an object", ""};
  const auto owner = record.find("device");
  if (owner == record.end() || !owner->is_string() || owner->get<std::string>() != device)
    return Failure{"device: not this device", ""};
  const auto seq = record.find("seq");
  // The parser marks only whole numbers without a minus sign as unsigned, so -1 and 1.0 fail here;
  // 0 is refused because the block arithmetic subtracts 1.
  if (seq == record.end() || !seq->is_number_unsigned() || seq->get<std::uint64_t>() < 1)
    return Failure{"seq: not a whole number from 1", ""};
  return seq->get<std::uint64_t>();
}

bool is_base_name(std::string_view name) {
  return name.starts_with("snapshot-") && name.ends_with(".json");
}

}  // namespace

// The inverse of log_file_name: the first seq of the named file, or 0 for any name that function
// wouldn't produce.
std::uint64_t log_first_seq(std::string_view name) {
  if (!name.starts_with("log-") || !name.ends_with(".jsonl")) return 0;
  const std::string_view digits = name.substr(4, name.size() - 4 - 6);
  std::uint64_t seq = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seq);
  // The whole middle part must be digits. Refusing a leading zero also refuses "0" itself, which
  // would wrap around in log_file_name.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.starts_with('0'))
    return 0;
  // Only the first seq of a block survives the round trip: with 1000 records per file,
  // log-1001.jsonl gives 1001, but log-1002.jsonl gives 0.
  return log_file_name(seq) == name ? seq : 0;
}

// Needs a seq of at least 1. With 1000 records per file, seq 1000 gives (999 / 1000) * 1000 + 1 =
// 1, and seq 1001 gives 1001.
std::string log_file_name(std::uint64_t seq) {
  const std::uint64_t first = (seq - 1) / kRecordsPerLogFile * kRecordsPerLogFile + 1;
  return "log-" + std::to_string(first) + ".jsonl";
}

OwnLog::OwnLog(FileSystem& files, std::filesystem::path state_directory, std::string device)
    : files_(files), directory_(std::move(state_directory) / "sync"), device_(std::move(device)) {}

Status OwnLog::append(const std::vector<std::string>& lines) {
  // Text to append, keyed by block number from 0. Every line is checked before anything is
  // written, so one bad record refuses the whole batch; within a file the lines keep the caller's
  // order.
  std::map<std::uint64_t, std::string> by_file;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Result<std::uint64_t> seq = record_seq(lines[i], device_);
    if (!seq) return Failure{"record " + std::to_string(i + 1) + ": " + seq.failure().text, ""};
    by_file[(seq.value() - 1) / kRecordsPerLogFile] += lines[i] + "\n";
  }
  if (by_file.empty()) return success();
  if (Status made = create_directories_durably(files_, directory_); !made)
    return Failure{"Failed to write this device's log", made.failure().text};
  for (const auto& [file, text] : by_file) {
    const std::filesystem::path path = directory_ / log_file_name(file * kRecordsPerLogFile + 1);
    // Asked before the append, which may create the file. A failed stat counts as a new file, at
    // the cost of one more directory flush.
    Result<FileInfo> before = files_.stat(path);
    if (Status appended = files_.append_to_file(path, text); !appended)
      return Failure{"Failed to write this device's log", appended.failure().text};
    // A new file's name is on stable storage only once its directory is.
    if (!before || !before.value().exists) {
      if (Status flushed = files_.flush_directory(directory_); !flushed)
        return Failure{"Failed to write this device's log", flushed.failure().text};
    }
  }
  return success();
}

Result<std::vector<LogFile>> OwnLog::files() {
  Result<FileInfo> info = files_.stat(directory_);
  // A directory not made yet means no logs. A failed stat falls through to the listing, whose
  // error is reported.
  if (info && !info.value().exists) return std::vector<LogFile>{};
  Result<std::vector<DirectoryEntry>> entries = files_.list_directory(directory_);
  if (!entries) return Failure{"Failed to read this device's log", entries.failure().text};
  std::vector<std::pair<std::uint64_t, LogFile>> found;
  for (const DirectoryEntry& entry : entries.value()) {
    const std::uint64_t seq = log_first_seq(entry.name);
    if (seq != 0 && entry.kind == DirectoryEntry::Kind::kFile)
      found.push_back({seq, LogFile{entry.name, entry.size}});
  }
  // Sorted by number, since as text log-10001.jsonl would come before log-2001.jsonl.
  // remove_through relies on this order.
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<LogFile> logs;
  for (auto& [seq, file] : found) logs.push_back(std::move(file));
  return logs;
}

Status OwnLog::keep_base(std::string_view name, std::string_view text) {
  if (!is_base_name(name) || name.find('/') != std::string_view::npos)
    return Failure{"not a snapshot's name", ""};
  if (Status made = create_directories_durably(files_, directory_); !made) return made;
  // The new base is in place before the old ones are removed, so a crash in between leaves two
  // rather than none.
  if (Status written = replace_file_atomically(files_, directory_ / std::string(name), text);
      !written)
    return written;
  Result<std::vector<DirectoryEntry>> entries = files_.list_directory(directory_);
  if (!entries) return entries.failure();
  for (const DirectoryEntry& entry : entries.value()) {
    // A failed removal is ignored, as the new base is already kept; the next call tries again.
    if (entry.name != name && is_base_name(entry.name) && entry.kind == DirectoryEntry::Kind::kFile)
      (void)files_.remove(directory_ / entry.name);
  }
  return success();
}

Result<std::optional<LogFile>> OwnLog::base() {
  Result<FileInfo> info = files_.stat(directory_);
  if (info && !info.value().exists) return std::optional<LogFile>();
  Result<std::vector<DirectoryEntry>> entries = files_.list_directory(directory_);
  if (!entries) return Failure{"Failed to read this device's log", entries.failure().text};
  std::optional<LogFile> found;
  for (const DirectoryEntry& entry : entries.value()) {
    // Names sort as their stamps: of two (a crash between writing one and removing the other), the
    // newer.
    if (is_base_name(entry.name) && entry.kind == DirectoryEntry::Kind::kFile &&
        (!found || entry.name > found->name))
      found = LogFile{entry.name, entry.size};
  }
  return found;
}

Result<std::vector<std::string>> OwnLog::remove_through(std::uint64_t up_to) {
  Result<std::vector<LogFile>> logs = files();
  if (!logs) return logs.failure();
  std::vector<std::string> removed;
  // Stops short of the newest file, which is kept even when up_to covers it; the i + 1 form also
  // handles an empty list.
  for (std::size_t i = 0; i + 1 < logs.value().size(); ++i) {
    const std::string& name = logs.value()[i].name;
    // The last seq the file can hold, whether or not it is full. With 1000 per file, log-1.jsonl
    // goes when up_to is 1000 but stays at 999, and as the files ascend, the later ones stay too.
    const std::uint64_t last = log_first_seq(name) + kRecordsPerLogFile - 1;
    if (last > up_to) break;
    if (Status gone = files_.remove(directory_ / name); !gone) return gone.failure();
    removed.push_back(name);
  }
  if (!removed.empty()) {
    // One flush after the loop makes all the removals last through a power loss.
    if (Status flushed = files_.flush_directory(directory_); !flushed) return flushed.failure();
  }
  return removed;
}

}  // namespace quorvelle
