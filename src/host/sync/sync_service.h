// The host's side of sync: it carries records between the page and the
// files (this device's own log in the data directory, the sync folder the
// settings name) and never reads what they say beyond checking them; the
// page merges them. Calls come one at a time, on the state queue.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "result.h"
#include "settings/settings_store.h"
#include "state/file_system.h"
#include "state/strict_json.h"
#include "sync/device_identity.h"
#include "sync/own_log.h"

namespace quorvelle {

class SyncService {
 public:
  SyncService(FileSystem& files, std::filesystem::path state_directory, SettingsStore* settings,
              std::string host_name);

  // This device, made on first use.
  Result<DeviceIdentity> device();

  // What the page needs to merge: {device: {id, name}, folder, problem,
  // own: [{path, size, text}], files: [...], present: [paths], damaged:
  // [reasons]}; on a machine that never had a folder, the id "" and
  // nothing else, and nothing is made in the data directory. Only files whose size differs from
  // `known` (path to size) come with their text. This device's log is brought into the folder
  // first, so a folder that was away catches up. A folder that can't be
  // read is a `problem`, not a failure: the page works on without it.
  Result<Json> read(const std::map<std::string, std::uintmax_t>& known);

  // Appends the page's records to this device's log, flushed, then copies
  // them into the folder: {mirrored, problem}. Fails only when the log
  // itself can't be written.
  Result<Json> append(const std::vector<std::string>& lines);

  // Says each damaged file or record on stderr ("Sync folder: …"), once
  // each for as long as the program runs.
  void tell(const std::vector<std::string>& damage);

  // A snapshot of this device's into the folder (see write_snapshot).
  Status snapshot(std::string_view name, std::string_view text);

  // Removes this device's log files whose records all lie at or below
  // `up_to` (never the newest), here and in the folder, once the page has
  // found that every device has a snapshot resting on them: `snapshot`,
  // this device's own in the folder that rests on them, is kept in the data
  // directory first. {removed: [names]}. Fails with why not, removing
  // nothing, when the snapshot isn't there or doesn't rest on them.
  Result<Json> compact(std::uint64_t up_to, std::string_view snapshot);

  // Gives this device `name`, here and in the folder. Fails with why not.
  Status rename(std::string_view name);

  // The folder the settings name now; "" when sync is off.
  std::string folder() const;

 private:
  Result<OwnLog*> own_log();
  // Copies this device's log into the folder; why it couldn't, or "".
  std::string mirror(const DeviceIdentity& identity);

  FileSystem& files_;
  std::filesystem::path directory_;
  SettingsStore* settings_;
  std::string hostName_;
  std::optional<DeviceIdentity> identity_;
  std::optional<OwnLog> log_;
  // The folder problem last said on stderr: each is said once.
  std::string lastProblem_;
  std::set<std::string> told_;
};

}  // namespace quorvelle
