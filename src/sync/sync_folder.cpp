/*
 * Moves this device's log, name and snapshots into a shared folder and reads what the devices
 * there have left, keeping no state of its own between calls. Writing first checks that the folder
 * is there, then that "devices" and the device's own directory are real directories, and only then
 * makes or replaces anything. Mirroring takes records that only the folder still has back into the
 * local log before it copies the log out; the other order could overwrite them. Reading gathers
 * trouble with single devices and files as text beside the good content, so one bad entry doesn't
 * hide the rest, while a folder that can't be listed fails the call.
 */
#include "sync/sync_folder.h"

#include <algorithm>

#include "contract.h"
#include "state/durable_write.h"
#include "state/strict_json.h"

namespace quorvelle {
namespace {

// Caps on what a reading takes from the folder, whose content others control: the length of a name
// in bytes, the files read from one device's directory, and the devices looked at.
constexpr std::size_t kMostNameLength = 200;
constexpr std::size_t kMostFilesPerDevice = 1000;
constexpr std::size_t kMostDevices = 100;
// Bounds mirror_name's look at the device.json already there, far below the limit for logs and
// snapshots.
constexpr std::size_t kMostNameFileBytes = 4096;

// A name the folder may hold for us: letters, digits, ".", "-" and "_",
// never hidden (a sync engine's temporary files are) and never "..".
bool is_folder_name(std::string_view name) {
  // The test for an empty name must come first, since front() on an empty view is undefined.
  return !name.empty() && name.size() <= kMostNameLength && name.front() != '.' &&
         std::all_of(name.begin(), name.end(), [](char c) {
           // Spelled out as ASCII ranges, so the locale has no say. A slash is in none of them, so
           // an accepted name stays a single path component.
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-' || c == '_';
         });
}

std::filesystem::path own_directory(const std::filesystem::path& folder, std::string_view device) {
  return folder / "devices" / std::string(device);
}

// `name` in `parent` as a real directory: true when it is one, false when
// nothing is there; anything else (a symbolic link, a file) fails, so that
// nothing in the folder leads a read or a write elsewhere.
Result<bool> real_directory(FileSystem& files, const std::filesystem::path& parent,
                            std::string_view name) {
  // Goes by the entry's own kind in the parent's listing, so a link shows up as a link whatever it
  // points to. The failure leaves out the path; callers put it in front.
  Result<std::vector<DirectoryEntry>> entries = files.list_directory(parent);
  if (!entries) return entries.failure();
  for (const DirectoryEntry& entry : entries.value()) {
    if (entry.name != name) continue;
    if (entry.kind == DirectoryEntry::Kind::kDirectory) return true;
    return Failure{"not a directory", ""};
  }
  return false;
}

// This device's directory in the folder, never through a link; nullopt when it isn't there.
Result<std::optional<std::filesystem::path>> own_directory_there(
    FileSystem& files, const std::filesystem::path& folder, std::string_view device) {
  // A missing folder is a failure, but a missing "devices" or device directory in a folder that is
  // there is a plain nullopt: nothing has been written yet.
  if (Status reachable = folder_reachable(files, folder); !reachable) return reachable.failure();
  Result<bool> devices = real_directory(files, folder, "devices");
  if (!devices) return Failure{"devices: " + devices.failure().text, ""};
  if (!devices.value()) return std::optional<std::filesystem::path>();
  Result<bool> mine = real_directory(files, folder / "devices", device);
  if (!mine) return Failure{"devices/" + std::string(device) + ": " + mine.failure().text, ""};
  if (!mine.value()) return std::optional<std::filesystem::path>();
  return std::optional(own_directory(folder, device));
}

// This device's directory in the folder, made when missing, never through a link.
Result<std::filesystem::path> own_directory_made(FileSystem& files,
                                                 const std::filesystem::path& folder,
                                                 std::string_view device) {
  // Expects the caller to have passed folder_reachable already, since the directories made below
  // lie under the folder and an unmounted one must not come into being.
  Result<bool> devices = real_directory(files, folder, "devices");
  if (!devices) return Failure{"devices: " + devices.failure().text, ""};
  if (devices.value()) {
    // Only a failure matters here. Whether the directory exists or not, the creation below leaves
    // it in place. With no "devices" there is nothing beneath it to check.
    Result<bool> mine = real_directory(files, folder / "devices", device);
    if (!mine) return Failure{"devices/" + std::string(device) + ": " + mine.failure().text, ""};
  }
  const std::filesystem::path directory = own_directory(folder, device);
  if (Status made = create_directories_durably(files, directory); !made) return made.failure();
  return directory;
}

// Brings one copy up to the local file. A shorter copy that is a true beginning of the log gets
// just the missing bytes: with 500 bytes here and 300 there, bytes 300 to 499 are appended. A copy
// that is missing, unreadable, cut in mid-line, different or longer is replaced whole.
Status mirror_file(FileSystem& files, const std::filesystem::path& local,
                   const std::filesystem::path& copy, std::uintmax_t local_size,
                   std::uintmax_t copy_size) {
  Result<std::string> text = files.read_file(local, kMaxStateFileBytes);
  if (!text) return text.failure();
  if (copy_size < local_size) {
    Result<std::string> theirs = files.read_file(copy, kMaxStateFileBytes);
    // Whole lines that are the start of ours: only the rest is sent.
    if (theirs && text.value().starts_with(theirs.value()) &&
        (theirs.value().empty() || theirs.value().back() == '\n')) {
      return files.append_to_file(copy, std::string_view(text.value()).substr(copy_size));
    }
  }
  return replace_file_atomically(files, copy, text.value());
}

// This device's records that the folder's copy of its log has and its own
// log lost (a data directory restored from an older backup): taken back
// into its log, checked as any record it writes, before the copy is
// brought up to the log, so that nothing is numbered again and nothing the
// other devices merged goes. Files older than its oldest are the ones it
// removed once every device's snapshot rested on them, and stay removed.
Status recover_own_records(FileSystem& files, OwnLog& log, const std::filesystem::path& directory,
                           const std::vector<DirectoryEntry>& there) {
  Result<std::vector<LogFile>> own = log.files();
  if (!own) return own.failure();
  // files() gives the logs in the order of their records, so the front one is the oldest. An empty
  // log gives 0, which rules out no copy: a data directory that lost everything takes back all it
  // can.
  const std::uint64_t oldest = own.value().empty() ? 0 : log_first_seq(own.value().front().name);
  for (const DirectoryEntry& entry : there) {
    const std::uint64_t first = log_first_seq(entry.name);
    // A first seq of 0 means the name isn't a log's, which also passes over device.json and
    // snapshots.
    if (first == 0 || first < oldest || entry.kind != DirectoryEntry::Kind::kFile) continue;
    const auto local = std::find_if(own.value().begin(), own.value().end(),
                                    [&entry](const LogFile& f) { return f.name == entry.name; });
    const std::uintmax_t local_size = local == own.value().end() ? 0 : local->size;
    // Only a longer copy can hold records the log lacks. A log file missing here counts as 0
    // bytes, so a copy with any content qualifies.
    if (entry.size <= local_size) continue;
    Result<std::string> theirs = files.read_file(directory / entry.name, kMaxStateFileBytes);
    // An unreadable copy stops the whole mirroring instead of being skipped: mirror_own_log would
    // otherwise go on to replace it, and it may be the last place these records are.
    if (!theirs) return theirs.failure();
    std::string ours;
    if (local != own.value().end()) {
      Result<std::string> read = files.read_file(log.directory() / entry.name, kMaxStateFileBytes);
      if (!read) return read.failure();
      ours = std::move(read.value());
    }
    // The copy must continue exactly what the log has and end with a full line. One that diverges,
    // or whose last line is still arriving, is left alone.
    if (theirs.value().empty() || !theirs.value().starts_with(ours) ||
        theirs.value().back() != '\n')
      continue;
    std::vector<std::string> lines;
    // With "a\n" here and "a\nb\nc\n" there, the rest is "b\nc\n" and the lines are "b" and "c".
    // The final newline was checked above, so find() succeeds on each round and end + 1 never
    // wraps.
    std::string_view rest = std::string_view(theirs.value()).substr(ours.size());
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      lines.emplace_back(rest.substr(0, end));
      rest.remove_prefix(end + 1);
    }
    // A copy that isn't all this device's records is not taken back: the log stays as it is.
    (void)log.append(lines);
  }
  return success();
}

// Writes the name only when it differs, so that a call with nothing new doesn't give the sync
// engine a changed file. If the present file can't be read, or is over the limit, it is simply
// written anew.
Status mirror_name(FileSystem& files, const std::filesystem::path& directory,
                   const std::string& name) {
  const std::filesystem::path path = directory / "device.json";
  // The replace handler puts a substitute character where the name isn't valid UTF-8; the default
  // handler would throw.
  const std::string text =
      Json{{"name", name}}.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  Result<FileInfo> info = files.stat(path);
  if (info && info.value().exists) {
    Result<std::string> there = files.read_file(path, kMostNameFileBytes);
    if (there && there.value() == text) return success();
  }
  return replace_file_atomically(files, path, text);
}

}  // namespace

// Listing the folder is the test: it shows that the path is a directory and can be read, and it
// makes nothing.
Status folder_reachable(FileSystem& files, const std::filesystem::path& folder) {
  if (!folder.is_absolute()) return Failure{"not an absolute path", ""};
  Result<std::vector<DirectoryEntry>> entries = files.list_directory(folder);
  if (!entries) return entries.failure();
  return success();
}

// Walks folder, devices and files in turn. A file that can be read ends up in `present`, and in
// `changed` too when its size is new to the caller; trouble goes to `damaged` and the walk goes
// on. Only an unreachable folder or a "devices" that can't be listed fails.
Result<FolderReading> read_sync_folder(FileSystem& files, const std::filesystem::path& folder,
                                       std::string_view own_device,
                                       const std::map<std::string, std::uintmax_t>& known) {
  if (Status reachable = folder_reachable(files, folder); !reachable) return reachable.failure();
  FolderReading reading;
  const std::filesystem::path devices = folder / "devices";
  Result<bool> there = real_directory(files, folder, "devices");
  // Something other than a directory in this place is reported as damage, not as a failure, so the
  // caller still gets a reading, with no files in it.
  if (!there) {
    reading.damaged.push_back("devices: " + there.failure().text);
    return reading;
  }
  if (!there.value()) return reading;
  Result<std::vector<DirectoryEntry>> listed = files.list_directory(devices);
  if (!listed) return Failure{"devices", listed.failure().text};
  std::size_t device_count = 0;
  for (const DirectoryEntry& device : listed.value()) {
    // Stray files, links and directories not named like a device id are passed over silently and
    // don't count towards the limit.
    if (device.kind != DirectoryEntry::Kind::kDirectory || !is_device_id(device.name)) continue;
    if (++device_count > kMostDevices) {
      reading.damaged.push_back("devices: more than " + std::to_string(kMostDevices) +
                                " devices; the rest are left out");
      break;
    }
    const bool own = device.name == own_device;
    Result<std::vector<DirectoryEntry>> entries = files.list_directory(devices / device.name);
    if (!entries) {
      reading.damaged.push_back("devices/" + device.name + ": " + entries.failure().text);
      continue;
    }
    std::size_t file_count = 0;
    for (const DirectoryEntry& entry : entries.value()) {
      if (!is_folder_name(entry.name)) continue;
      // Our own logs are read from our own copy; a conflict copy of one is not ours to
      // know, and our snapshots are only in the folder.
      if (own && entry.name.find(".sync-conflict-") == std::string::npos &&
          !entry.name.starts_with("snapshot-"))
        continue;
      const std::string path = "devices/" + device.name + "/" + entry.name;
      if (entry.kind != DirectoryEntry::Kind::kFile) {
        reading.damaged.push_back(path + ": not a regular file");
        continue;
      }
      // Counted after the filters above, so skipped names, this device's own files and irregular
      // entries use up none of the limit. The 1001st file ends this device's turn; the next device
      // starts again from 0.
      if (++file_count > kMostFilesPerDevice) {
        reading.damaged.push_back("devices/" + device.name + ": more than " +
                                  std::to_string(kMostFilesPerDevice) +
                                  " files; the rest are left out");
        break;
      }
      // Recorded before the read, so a file that then fails to read is in both `present` and
      // `damaged`, and isn't mistaken for one that has gone.
      reading.present.push_back(path);
      const auto had = known.find(path);
      // Size alone decides, which suits logs that only grow: known at 500 bytes and listed at 620,
      // a file is read again in full; at 500 it isn't opened.
      if (had != known.end() && had->second == entry.size) continue;
      Result<std::string> text =
          files.read_file(devices / device.name / entry.name, kMaxStateFileBytes);
      if (!text) {
        reading.damaged.push_back(path + ": " + text.failure().text);
        continue;
      }
      // The size is that of the text read, not of the listing, as the file may have grown in
      // between. A caller that remembers it will then see any later growth as a change.
      reading.changed.push_back(FolderFile{path, text.value().size(), std::move(text.value())});
    }
  }
  return reading;
}

// The strict check of a snapshot's name, made before it is joined to a path or a file is removed
// under it. The fixed widths matter too: they make the order of names the order of stamps, which
// write_snapshot's clearing out relies on.
bool is_snapshot_name(std::string_view name, std::string_view device) {
  // snapshot-<15 digits>-<6 digits>-<device>.json: the stamp it rests on, this device's.
  static constexpr std::string_view kPrefix = "snapshot-";
  static constexpr std::string_view kSuffix = ".json";
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
  // The lengths can't go below zero: the prefix has no "." and so can't overlap the suffix, which
  // means a name that passed both tests has at least 14 characters.
  const std::string_view stamp =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  // Between prefix and suffix, places 0 to 14 are digits, 15 a dash, 16 to 21 digits, 22 a dash,
  // and the device starts at 23. Testing the length first keeps substr(23) and the indexing below
  // within bounds.
  if (stamp.size() != 15 + 1 + 6 + 1 + device.size() || stamp.substr(23) != device) return false;
  for (std::size_t i = 0; i < 22; ++i) {
    const bool dash = i == 15;
    if (dash ? stamp[i] != '-' : (stamp[i] < '0' || stamp[i] > '9')) return false;
  }
  return stamp[22] == '-';
}

// Refuses a bad name or an oversized text before touching the folder. The new snapshot is in place
// before older ones go, so a failed write costs none of them.
Status write_snapshot(FileSystem& files, const std::filesystem::path& folder,
                      std::string_view device, std::string_view name, std::string_view text,
                      std::size_t keep) {
  if (!is_snapshot_name(name, device)) return Failure{"not a snapshot's name", ""};
  if (text.size() > kMaxStateFileBytes) return Failure{"larger than a snapshot may be", ""};
  if (Status reachable = folder_reachable(files, folder); !reachable) return reachable;
  Result<std::filesystem::path> made = own_directory_made(files, folder, device);
  if (!made) return made.failure();
  const std::filesystem::path& directory = made.value();
  if (Status written = replace_file_atomically(files, directory / std::string(name), text);
      !written)
    return written;
  // The newest few stay: older ones are this device's to remove, and no other device needs them.
  Result<std::vector<DirectoryEntry>> there = files.list_directory(directory);
  if (!there) return there.failure();
  std::vector<std::string> snapshots;
  for (const DirectoryEntry& entry : there.value()) {
    if (entry.kind == DirectoryEntry::Kind::kFile && is_snapshot_name(entry.name, device))
      snapshots.push_back(entry.name);
  }
  // All these names have the same widths and end in the same device, so sorting them as text puts
  // the oldest stamp first.
  std::sort(snapshots.begin(), snapshots.end());
  // With 5 snapshots and `keep` 2, i takes 0, 1 and 2 and the last two stay. Adding `keep` to i,
  // rather than subtracting it from the size, avoids unsigned wraparound when there are fewer than
  // `keep`. A removal that fails is ignored: the file is listed again at the next snapshot.
  for (std::size_t i = 0; i + keep < snapshots.size(); ++i)
    (void)files.remove(directory / snapshots[i]);
  return success();
}

// Stops at the first file that can't be mirrored. Files already done have matching sizes and are
// skipped on the next call, so it can simply be run again.
Status mirror_own_log(FileSystem& files, OwnLog& log, const std::filesystem::path& folder,
                      const DeviceIdentity& identity) {
  if (Status reachable = folder_reachable(files, folder); !reachable) return reachable;
  Result<std::filesystem::path> made = own_directory_made(files, folder, identity.id);
  if (!made) return made.failure();
  const std::filesystem::path& directory = made.value();
  Result<std::vector<DirectoryEntry>> there = files.list_directory(directory);
  if (!there) return there.failure();
  // Recovery writes to the local log and not to the folder, so the listing taken above still holds
  // for the copies below.
  if (Status recovered = recover_own_records(files, log, directory, there.value()); !recovered)
    return recovered;
  // Listed only now, after recovery, because recovery may have lengthened files or added some.
  Result<std::vector<LogFile>> own = log.files();
  if (!own) return own.failure();
  for (const LogFile& file : own.value()) {
    const auto copy =
        std::find_if(there.value().begin(), there.value().end(),
                     [&file](const DirectoryEntry& e) { return e.name == file.name; });
    if (copy != there.value().end() && copy->kind != DirectoryEntry::Kind::kFile)
      return Failure{"devices/" + identity.id + "/" + file.name + ": not a regular file", ""};
    const std::uintmax_t copy_size = copy == there.value().end() ? 0 : copy->size;
    // A missing copy also counts as 0 bytes, so its absence is tested separately: an empty log
    // file without a copy is still sent.
    if (copy != there.value().end() && copy_size == file.size) continue;
    if (Status mirrored = mirror_file(files, log.directory() / file.name, directory / file.name,
                                      file.size, copy_size);
        !mirrored)
      return mirrored;
  }
  return mirror_name(files, directory, identity.name);
}

// The directory is listed before the read, so a link or a directory bearing the snapshot's name is
// reported as not in the folder and is never opened.
Result<std::string> read_own_snapshot(FileSystem& files, const std::filesystem::path& folder,
                                      std::string_view device, std::string_view name) {
  if (!is_snapshot_name(name, device)) return Failure{"not a snapshot's name", ""};
  Result<std::optional<std::filesystem::path>> mine = own_directory_there(files, folder, device);
  if (!mine) return mine.failure();
  const auto is_it = [&name](const DirectoryEntry& e) {
    return e.name == name && e.kind == DirectoryEntry::Kind::kFile;
  };
  Result<std::vector<DirectoryEntry>> there =
      mine.value() ? files.list_directory(*mine.value()) : std::vector<DirectoryEntry>{};
  if (!there) return there.failure();
  if (std::none_of(there.value().begin(), there.value().end(), is_it))
    return Failure{std::string(name) + ": not in the folder", ""};
  return files.read_file(*mine.value() / std::string(name), kMaxStateFileBytes);
}

// Stops at the first removal that fails, without the names removed so far. Those files are gone
// from the next listing, so a repeated call goes on with the rest.
Result<std::vector<std::string>> remove_own_log_copies(FileSystem& files,
                                                       const std::filesystem::path& folder,
                                                       std::string_view device, std::uint64_t up_to,
                                                       std::uint64_t kept_first) {
  Result<std::optional<std::filesystem::path>> mine = own_directory_there(files, folder, device);
  if (!mine) return mine.failure();
  std::vector<std::string> removed;
  if (!mine.value()) return removed;
  Result<std::vector<DirectoryEntry>> there = files.list_directory(*mine.value());
  if (!there) return there.failure();
  for (const DirectoryEntry& entry : there.value()) {
    const std::uint64_t first = log_first_seq(entry.name);
    // A file is judged by the last seq it may hold: log-1.jsonl reaches 1 + 10,000 - 1 = 10,000,
    // so it goes at `up_to` 10,000 but stays at 9,999. Conflict copies stay because log_first_seq
    // gives 0 for a name that isn't a log's.
    if (first == 0 || entry.kind != DirectoryEntry::Kind::kFile || first >= kept_first ||
        first + kRecordsPerLogFile - 1 > up_to)
      continue;
    if (Status gone = files.remove(*mine.value() / entry.name); !gone) return gone.failure();
    removed.push_back(entry.name);
  }
  // Sorted as text, not by seq: "log-100001.jsonl" comes before "log-20001.jsonl".
  std::sort(removed.begin(), removed.end());
  return removed;
}

}  // namespace quorvelle
