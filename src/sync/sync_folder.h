// The folder a file-sync engine keeps in step between the user's machines:
//   <folder>/devices/<device id>/log-<first seq>.jsonl   a device's records
//   <folder>/devices/<device id>/device.json            its name
//   <folder>/devices/<device id>/snapshot-<stamp>.json  where its merge stood
// Each device writes only in its own directory, so the engine never sees
// one file changed on two machines. Everything else in the folder is
// untrusted input: names are checked before they are joined to a path,
// symbolic links are never followed, and files are read within the state
// file's size limit. A file that can't be read is reported and skipped,
// never changed or deleted.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "result.h"
#include "state/file_system.h"
#include "sync/device_identity.h"
#include "sync/own_log.h"

namespace quorvelle {

struct FolderFile {
  // Relative to the folder, "/" between names: "devices/<id>/log-1.jsonl".
  std::string path;
  std::uintmax_t size = 0;
  std::string text;
};

struct FolderReading {
  // Files whose size isn't the one the caller knew, with their content.
  std::vector<FolderFile> changed;
  // Every file there is to read, changed or not.
  std::vector<std::string> present;
  // "devices/<id>/log-1.jsonl: larger than 67108864 bytes", one a file.
  std::vector<std::string> damaged;
};

// Whether the folder is there to use: an existing directory. A folder that
// isn't (an unmounted disk) is never made, so nothing lands on the disk
// beneath the mount point. Fails with why not.
Status folder_reachable(FileSystem& files, const std::filesystem::path& folder);

// Reads the other devices' files, and conflict copies of this device's own
// (a restored backup, a folder shared twice); this device's records come
// from its own log. `known` holds the sizes the caller already has: those
// files aren't read again.
Result<FolderReading> read_sync_folder(FileSystem& files, const std::filesystem::path& folder,
                                       std::string_view own_device,
                                       const std::map<std::string, std::uintmax_t>& known);

// Whether `name` is a snapshot of `device`'s: "snapshot-<its stamp>.json".
bool is_snapshot_name(std::string_view name, std::string_view device);

// Writes a snapshot of this device's (the page's merge at a checkpoint) into
// its own directory in the folder, whole or not at all, and removes its
// older snapshots but the newest `keep`. Fails with why not.
Status write_snapshot(FileSystem& files, const std::filesystem::path& folder,
                      std::string_view device, std::string_view name, std::string_view text,
                      std::size_t keep);

// This device's snapshot `name` as its directory in the folder holds it.
Result<std::string> read_own_snapshot(FileSystem& files, const std::filesystem::path& folder,
                                      std::string_view device, std::string_view name);

// Removes the folder's copies of this device's log files whose records all
// lie at or below `up_to` and that come before `kept_first` (the first seq
// of the oldest log file this device still has: its copy and all after it
// stay). A sync engine's conflict copies stay: they aren't ours to remove.
// The names removed.
Result<std::vector<std::string>> remove_own_log_copies(FileSystem& files,
                                                       const std::filesystem::path& folder,
                                                       std::string_view device, std::uint64_t up_to,
                                                       std::uint64_t kept_first);

// Brings the folder's copy of this device's log and name up to its own:
// what was appended since is appended there, and a copy that differs in
// any other way is replaced whole.
Status mirror_own_log(FileSystem& files, OwnLog& log, const std::filesystem::path& folder,
                      const DeviceIdentity& identity);

}  // namespace quorvelle
