#include "state/state_store.h"

#include <string>
#include <utility>

#include "log.h"
#include "state/durable_write.h"
#include "state/keep_aside.h"
#include "state/timestamp.h"
#include "state/utf8.h"

namespace quorvelle {
namespace fs = std::filesystem;

namespace {

fs::path with_suffix(const fs::path& path, const char* suffix) {
  return fs::path(path.string() + suffix);
}

Failure wrapped(const char* text, const Failure& cause) { return Failure{text, cause.text}; }

Failure foreign_link_refusal(const fs::path& target) {
  return Failure{"state.json links to " + target.string() +
                     ", which isn't a Quorvelle state file, so it was left untouched",
                 ""};
}

std::string too_large_text() {
  return "the tasks would take more than " + std::to_string(kMaxStateFileBytes >> 20) +
         " MiB, the most a state file may hold";
}

// The text of a readable, UTF-8 file; the failure describes why not.
Result<std::string> read_document(FileSystem& files, const fs::path& path) {
  Result<std::string> text = files.read_file(path, kMaxStateFileBytes);
  if (!text) return text;
  if (!is_valid_utf8(text.value())) return Failure{"stream did not contain valid UTF-8", ""};
  return text;
}

}  // namespace

StateStore::StateStore(FileSystem& files, fs::path directory, Clock clock)
    : files_(files), directory_(std::move(directory)), clock_(std::move(clock)) {}

Result<fs::path> StateStore::get_state_file_path() {
  if (Status created = create_directories_durably(files_, directory_); !created) {
    return wrapped("Failed to create app data directory", created.failure());
  }
  return directory_ / "state.json";
}

Result<AppState> StateStore::load_state_from_disk() {
  Result<AppState> loaded = load();
  last_load_failed_ = !loaded;
  return loaded;
}

Result<AppState> StateStore::start_fresh() {
  if (!last_load_failed_)
    return Failure{"the stored tasks loaded: there is nothing to start afresh from", ""};
  return create_empty_state();
}

Result<AppState> StateStore::load() {
  recovery_ = Recovery::kNone;
  backup_damaged_ = false;
  Result<fs::path> path = get_state_file_path();
  if (!path) return path.failure();
  Result<fs::path> resolved = files_.resolve_links(path.value());
  const fs::path state_path = resolved ? resolved.value() : path.value();

  Result<FileInfo> info = files_.stat(state_path);
  if (!info || !info.value().exists) {
    log_info("State file does not exist, creating new state");
    return create_empty_state();
  }

  // A file that can't be read is as damaged as one that can't be parsed:
  // both fall back to the backup and are kept aside by the next save.
  Result<std::string> text = read_document(files_, state_path);
  Result<AppState> state = text ? parse_app_state(text.value()) : Result<AppState>(text.failure());
  if (state) {
    log_info("Successfully loaded state from disk");
    return state;
  }
  // A link's target is the user's own file, wherever it is: one that isn't
  // a state document is neither moved nor written over.
  if (state_path != path.value()) {
    const Failure refusal = foreign_link_refusal(state_path);
    log_error(refusal.text);
    return refusal;
  }
  if (text) {
    log_error("Failed to parse state file: " + state.failure().text);
  } else {
    log_error("Failed to read state file: " + text.failure().text);
  }

  const fs::path backup_path = with_suffix(state_path, ".bak");
  Result<FileInfo> backup_info = files_.stat(backup_path);
  if (!backup_info || !backup_info.value().exists) {
    recovery_ = Recovery::kStartedEmpty;
    log_info("No backup available, creating new state");
    return create_empty_state();
  }
  log_info("Attempting to load from backup");
  Result<std::string> backup_text = read_document(files_, backup_path);
  Result<AppState> backup =
      backup_text ? parse_app_state(backup_text.value()) : Result<AppState>(backup_text.failure());
  if (!backup) {
    // The page saves nothing until the user chooses to start afresh; that
    // save then keeps both damaged files aside.
    recovery_ = Recovery::kStartedEmpty;
    backup_damaged_ = true;
    if (!backup_text) return backup_text.failure();
    return wrapped("Failed to parse backup state file", backup.failure());
  }
  recovery_ = Recovery::kFromBackup;
  log_info("Successfully loaded state from backup");
  return backup;
}

Result<SaveReport> StateStore::save_state_to_disk(const AppState& state) {
  Result<fs::path> path = get_state_file_path();
  if (!path) return path.failure();
  // Through a link to a file elsewhere (a synced folder, say): replace the
  // file it names, so that the link goes on working.
  Result<fs::path> resolved = files_.resolve_links(path.value());
  if (!resolved) return wrapped("Failed to write temp state file", resolved.failure());
  const fs::path& state_path = resolved.value();
  const fs::path temp_path = with_suffix(state_path, ".tmp");
  const fs::path backup_path = with_suffix(state_path, ".bak");

  SaveReport report{state, std::nullopt, Recovery::kNone};
  AppState& stamped = report.saved;
  stamped.meta.lastSavedAt = host_timestamp(clock_());
  stamped.meta.appVersion = std::string(kAppVersion);

  Result<std::string> text = serialize_app_state(stamped);
  if (!text) return wrapped("Failed to serialize state", text.failure());
  // What is written must load again.
  if (text.value().size() > kMaxStateFileBytes) {
    return Failure{"Failed to serialize state", too_large_text()};
  }

  // Nothing is written beside a link's target that isn't a state document.
  // The target read here is what the backup keeps.
  Result<FileInfo> info = files_.stat(state_path);
  std::optional<std::string> current;
  if (state_path != path.value() && info && info.value().exists) {
    Result<std::string> target = read_document(files_, state_path);
    if (!target || !parse_app_state(target.value())) return foreign_link_refusal(state_path);
    current = std::move(target.value());
  }

  if (Status written = write_whole_file(files_, temp_path, text.value()); !written) {
    return wrapped("Failed to write temp state file", written.failure());
  }

  if (info && info.value().exists) {
    if (recovery_ != Recovery::kNone) {
      if (Status kept = keep_damaged_files(state_path, backup_path, report); !kept) {
        return wrapped("Failed to keep the damaged state file", kept.failure());
      }
    } else if (Status backed_up = write_backup(state_path, backup_path, current); !backed_up) {
      return wrapped("Failed to create backup", backed_up.failure());
    }
  }

  if (Status renamed = files_.rename(temp_path, state_path); !renamed) {
    return wrapped("Failed to rename temp file to state file", renamed.failure());
  }
  recovery_ = Recovery::kNone;
  // Until the directory is flushed, a power cut may undo the rename: a save
  // whose flush failed isn't acknowledged (the next save tries again).
  if (Status flushed = files_.flush_directory(state_path.parent_path()); !flushed) {
    return wrapped("Failed to rename temp file to state file", flushed.failure());
  }

  log_info("State saved successfully");
  return report;
}

Status StateStore::keep_damaged_files(const fs::path& state_path, const fs::path& backup_path,
                                      SaveReport& report) {
  fs::path kept;
  Result<FileInfo> info = files_.stat(state_path);
  if (info && info.value().regular) {
    // Kept under a second name, flushed, and left in place for the new
    // document's rename to replace: renamed away, a crash or a power cut
    // before that rename would find no state.json and start empty.
    Result<fs::path> linked = keep_copy_aside(files_, state_path, clock_());
    if (!linked) return linked.failure();
    kept = linked.value();
    if (Status flushed = files_.flush_directory(state_path.parent_path()); !flushed) {
      return flushed;
    }
  } else if (Status moved = move_aside(state_path, kept); !moved) {
    return moved;
  }
  report.damagedFileKept = kept;
  report.recovery = recovery_;
  recovery_ = Recovery::kNone;
  if (backup_damaged_) {
    fs::path kept_backup;
    if (Status moved = move_aside(backup_path, kept_backup); !moved) return moved;
    backup_damaged_ = false;
  }
  return success();
}

Status StateStore::move_aside(const fs::path& path, fs::path& kept) {
  Result<fs::path> moved = keep_aside(files_, path, clock_());
  if (!moved) return moved.failure();
  kept = moved.value();
  return success();
}

Status StateStore::write_backup(const fs::path& state_path, const fs::path& backup_path,
                                const std::optional<std::string>& already_read) {
  Result<std::string> current = already_read ? Result<std::string>(*already_read)
                                             : files_.read_file(state_path, kMaxStateFileBytes);
  if (!current) return current.failure();
  const fs::path temp_backup = with_suffix(backup_path, ".tmp");
  if (Status written = write_whole_file(files_, temp_backup, current.value()); !written)
    return written;
  return files_.rename(temp_backup, backup_path);
}

}  // namespace quorvelle
