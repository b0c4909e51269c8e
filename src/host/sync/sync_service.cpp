/*
 * Writes records to this device's own log in the state directory first and treats the sync folder
 * as a copy that may be away. The identity is loaded on first need and cached, and the log object
 * is built from its id. Appending and reading both push the log into the folder through one
 * mirroring step, whose trouble goes back inside the JSON, while trouble with the local log is a
 * Failure. Compacting goes the other way: it takes a snapshot from the folder, keeps it locally,
 * then removes old log files. The cached members have no lock, so calls must not overlap.
 */
#include "host/sync/sync_service.h"

#include <cstdlib>

#include "host/command_line/page_command_lines.h"
#include "log.h"
#include "sync/sync_folder.h"

namespace quorvelle {
namespace {

// "~/Sync/Quorvelle" for a folder in the home directory.
std::string shown_folder(const std::string& folder) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0' || folder.empty()) return folder;
  // The slash belongs to the prefix so that only whole path components match: with HOME
  // "/home/ann", "/home/ann/Sync" becomes "~/Sync", but "/home/anna/Sync" stays as it is.
  const std::string prefix = std::string(home) + "/";
  return folder.starts_with(prefix) ? "~/" + folder.substr(prefix.size()) : folder;
}

Json file_json(const std::string& path, std::uintmax_t size, const std::string& text) {
  return Json{{"path", path}, {"size", size}, {"text", text}};
}

}  // namespace

// `files` and `settings` are borrowed and must outlive the service; a null `settings` means sync
// is off.
SyncService::SyncService(FileSystem& files, std::filesystem::path state_directory,
                         SettingsStore* settings, std::string host_name)
    : files_(files),
      directory_(std::move(state_directory)),
      settings_(settings),
      hostName_(std::move(host_name)) {}

Result<DeviceIdentity> SyncService::device() {
  // Only a success is cached, so a failed load is tried again on the next call.
  if (!identity_) {
    Result<DeviceIdentity> made = load_or_make_device(files_, directory_, hostName_);
    if (!made) return made.failure();
    identity_ = made.value();
  }
  return *identity_;
}

// Asks the settings on each call and caches nothing, so a changed folder counts from the next call
// on.
std::string SyncService::folder() const {
  return settings_ == nullptr ? std::string() : settings_->current().syncFolder;
}

Result<OwnLog*> SyncService::own_log() {
  Result<DeviceIdentity> identity = device();
  if (!identity) return identity.failure();
  // Built once and never reset here; the pointer handed out is into this member, so it lives no
  // longer than the service.
  if (!log_) log_.emplace(files_, directory_, identity.value().id);
  return &*log_;
}

std::string SyncService::mirror(const DeviceIdentity& identity) {
  const std::string at = folder();
  if (at.empty()) return "";
  Result<OwnLog*> log = own_log();
  if (!log) return log.failure().text;
  Status mirrored = mirror_own_log(files_, *log.value(), at, identity);
  std::string problem = mirrored ? "" : at + ": " + prefixed("", mirrored.failure()).text;
  // Logged only when the text differs from the last outcome. A success stores "", so a folder that
  // fails, recovers and fails the same way is logged twice, but one that stays away is logged
  // once.
  if (problem != lastProblem_ && !problem.empty())
    log_error("The sync folder can't be used: " + problem);
  lastProblem_ = problem;
  return problem;
}

Result<Json> SyncService::read(const std::map<std::string, std::uintmax_t>& known) {
  const std::string at = folder();
  // A machine that never had a folder is no device yet: nothing is made for it.
  Result<FileInfo> made = files_.stat(directory_ / "sync");
  // A failed stat doesn't count as "never had a folder": it goes on to device(), which may report
  // the failure.
  if (at.empty() && !identity_ && made && !made.value().exists) {
    return Json{{"device", {{"id", ""}, {"name", ""}}},
                {"folder", ""},
                {"folderShown", ""},
                {"problem", nullptr},
                {"own", Json::array()},
                {"files", Json::array()},
                {"present", Json::array()},
                {"damaged", Json::array()}};
  }
  Result<DeviceIdentity> identity = device();
  if (!identity) return identity.failure();
  Result<OwnLog*> log = own_log();
  if (!log) return log.failure();
  Json reading{{"device", {{"id", identity.value().id}, {"name", identity.value().name}}},
               {"folder", at},
               {"folderShown", shown_folder(at)},
               {"problem", nullptr},
               {"own", Json::array()},
               {"files", Json::array()},
               {"present", Json::array()},
               {"damaged", Json::array()}};
  // The folder first: what it holds of this device's and the log lost comes back before the log
  // is read.
  const std::string problem = at.empty() ? "" : mirror(identity.value());
  Result<std::vector<LogFile>> own = log.value()->files();
  if (!own) return own.failure();
  Result<std::optional<LogFile>> base = log.value()->base();
  if (!base) return base.failure();
  // The base goes to the front, so the page gets it ahead of the log files.
  if (base.value()) own.value().insert(own.value().begin(), *base.value());
  for (const LogFile& file : own.value()) {
    const std::string path = "own/" + file.name;
    reading["present"].push_back(path);
    // Equal size counts as unchanged. The path is already in "present", so the page can tell an
    // unchanged file from one that is gone.
    if (const auto had = known.find(path); had != known.end() && had->second == file.size) continue;
    Result<std::string> text =
        files_.read_file(log.value()->directory() / file.name, kMaxStateFileBytes);
    if (!text) return Failure{"Failed to read this device's log", text.failure().text};
    // The size sent is that of the text read, not the listed one, so it matches what the page now
    // holds even if the two differ.
    reading["own"].push_back(file_json(path, text.value().size(), text.value()));
  }
  if (at.empty()) return reading;
  // Looked at only now, so this device's own files reach the page even when the folder is away.
  if (!problem.empty()) {
    reading["problem"] = problem;
    return reading;
  }
  Result<FolderReading> folder_reading = read_sync_folder(files_, at, identity.value().id, known);
  if (!folder_reading) {
    reading["problem"] = at + ": " + prefixed("", folder_reading.failure()).text;
    return reading;
  }
  for (const FolderFile& file : folder_reading.value().changed)
    reading["files"].push_back(file_json(file.path, file.size, file.text));
  for (const std::string& path : folder_reading.value().present) reading["present"].push_back(path);
  for (const std::string& damaged : folder_reading.value().damaged)
    reading["damaged"].push_back(damaged);
  tell(folder_reading.value().damaged);
  return reading;
}

Status SyncService::snapshot(std::string_view name, std::string_view text) {
  // The newest two: the one before may still be the newest that holds somewhere.
  static constexpr std::size_t kSnapshotsKept = 2;
  Result<DeviceIdentity> identity = device();
  if (!identity) return identity.failure();
  const std::string at = folder();
  // Without a folder this fails, unlike read and append, since a snapshot is written nowhere else.
  if (at.empty()) return Failure{"no sync folder", ""};
  return write_snapshot(files_, at, identity.value().id, name, text, kSnapshotsKept);
}

Result<Json> SyncService::compact(std::uint64_t up_to, std::string_view snapshot) {
  Result<DeviceIdentity> identity = device();
  if (!identity) return identity.failure();
  const std::string at = folder();
  if (at.empty()) return Failure{"no sync folder", ""};
  const std::string& id = identity.value().id;
  Result<std::string> text = read_own_snapshot(files_, at, id, snapshot);
  if (!text) return text.failure();
  // Never a record the kept snapshot doesn't rest on, whatever the page asked.
  Result<Json> parsed = parse_strict_json(text.value());
  const Json* frontier = parsed && parsed.value().is_object() && parsed.value().contains("frontier")
                             ? &parsed.value()["frontier"]
                             : nullptr;
  // The snapshot must cover this device's records up to `up_to`: for 500, a frontier of 500 passes
  // and 480 is refused. The type is checked before the number is taken.
  if (frontier == nullptr || !frontier->is_object() || !frontier->contains(id) ||
      !(*frontier)[id].is_number_unsigned() || (*frontier)[id].get<std::uint64_t>() < up_to)
    return Failure{std::string(snapshot) + ": doesn't rest on those records", ""};
  Result<OwnLog*> log = own_log();
  if (!log) return log.failure();
  Result<std::vector<LogFile>> logs = log.value()->files();
  if (!logs) return logs.failure();
  Json removed = Json::array();
  if (logs.value().empty()) return Json{{"removed", removed}, {"problem", nullptr}};
  // Whether the oldest file will go: its last possible record must be at or below `up_to`. If
  // files held 1000 records, one starting at 1 would go at 1000 but not at 999. A lone file is the
  // newest and stays.
  const bool any_here = logs.value().size() >= 2 &&
                        log_first_seq(logs.value().front().name) + kRecordsPerLogFile - 1 <= up_to;
  Result<std::optional<LogFile>> base = log.value()->base();
  if (!base) return base.failure();
  if (any_here || !base.value()) {
    // Must come before the removal: once the files are gone, the base is what holds their records
    // here.
    if (Status kept = log.value()->keep_base(snapshot, text.value()); !kept) return kept.failure();
  }
  Result<std::vector<std::string>> here = log.value()->remove_through(up_to);
  if (!here) return here.failure();
  for (const std::string& name : here.value()) removed.push_back(name);
  // What stays here is what the folder keeps; copies of files removed before, with the folder
  // away, go now.
  Result<std::vector<LogFile>> left = log.value()->files();
  if (!left) return left.failure();
  Result<std::vector<std::string>> copies =
      remove_own_log_copies(files_, at, id, up_to, log_first_seq(left.value().front().name));
  // The local files are already gone, so the names are still reported beside the folder's problem.
  if (!copies) return Json{{"removed", removed}, {"problem", prefixed("", copies.failure()).text}};
  return Json{{"removed", removed}, {"problem", nullptr}};
}

Status SyncService::rename(std::string_view name) {
  if (Status renamed = rename_device(files_, directory_, name); !renamed) return renamed;
  // Drops the cached identity so that device() loads the new name, which the mirroring then takes
  // to the folder.
  identity_.reset();
  Result<DeviceIdentity> identity = device();
  if (!identity) return identity.failure();
  (void)mirror(identity.value());
  return success();
}

void SyncService::tell(const std::vector<std::string>& damage) {
  static constexpr std::size_t kMostTold = 1000;
  for (const std::string& text : damage) {
    // At the cap nothing more is stored or logged, which bounds the set's memory.
    if (told_.size() >= kMostTold || !told_.insert(text).second) continue;
    log_error("Sync folder: " + printable_text(text));
  }
}

Result<Json> SyncService::append(const std::vector<std::string>& lines) {
  Result<DeviceIdentity> identity = device();
  if (!identity) return identity.failure();
  Result<OwnLog*> log = own_log();
  if (!log) return log.failure();
  if (Status appended = log.value()->append(lines); !appended) return appended.failure();
  const std::string problem = mirror(identity.value());
  // With sync off, "mirrored" is false and "problem" null; a folder that failed gives false and a
  // text.
  return Json{{"mirrored", problem.empty() && !folder().empty()},
              {"problem", problem.empty() ? Json(nullptr) : Json(problem)}};
}

}  // namespace quorvelle
