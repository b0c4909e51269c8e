// The state file store: the user's whole AppState in one file,
//   <state directory>/state.json
// with state.json.bak (the document as it was before the latest save that
// found one) and, transiently, state.json.tmp and state.json.bak.tmp.
//
// Calling sequence of a save, each step stopping the save when it fails:
//   1. stamp a copy (meta.lastSavedAt = now, meta.appVersion = the version)
//   2. serialise it to pretty JSON text in memory
//   3. write state.json.tmp and flush it to stable storage
//   4. keep the current state.json: when it was a good document, write its
//      bytes to state.json.bak.tmp, flush, and rename that onto .bak; when
//      the last load found it damaged, rename it aside to
//      state.json.damaged-<UTC time> and leave .bak alone
//   5. rename state.json.tmp onto state.json, then flush the directory (a
//      flush that fails fails the save: the rename may not survive a
//      power cut)
// Every file that appears under a final name is complete and flushed, so a
// crash, a kill or a power loss at any moment leaves state.json and .bak
// each whole: the old or the new document, never a mixture, never empty;
// and a save that succeeded survives a power loss.
// A state.json that is a symbolic link is followed: the save replaces the
// file it names, with the temporary file and backup beside that file, but
// only when that file is a state document (or missing). A link to anything
// else fails the load and every save, and the file is left untouched.
//
// Not thread-safe: the host runs every call on one serial queue, in the
// order the page made them.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "contract.h"
#include "result.h"
#include "state/app_state.h"
#include "state/file_system.h"

namespace quorvelle {

// Where the state in use came from, when it was not a good state.json.
enum class Recovery { kNone, kFromBackup, kStartedEmpty };

struct SaveReport {
  AppState saved;
  // Set when this save moved a damaged state.json aside: its new path and
  // where the tasks that replaced it came from.
  std::optional<std::filesystem::path> damagedFileKept;
  Recovery recovery = Recovery::kNone;
};

class StateStore {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // `directory` is created, with missing parents, on every call.
  StateStore(FileSystem& files, std::filesystem::path directory,
             Clock clock = std::chrono::system_clock::now);

  const std::filesystem::path& directory() const { return directory_; }

  // The full path of state.json; creates the directory. Fails with "Failed
  // to create app data directory" wrapping the OS error.
  Result<std::filesystem::path> get_state_file_path();

  // The stored document. A state.json that can't be read (not a regular
  // file, too large, not UTF-8) or parsed falls back to the backup, and to
  // create_empty_state() when there is none; such a file is remembered as
  // damaged, for the next save to keep aside. Fails when the directory
  // can't be had, or when state.json is damaged and the backup can't be
  // read or parsed; then the next save keeps both files aside. Never writes
  // a file.
  Result<AppState> load_state_from_disk();

  // After a load that failed outright, the user's choice to go on without
  // the stored tasks: a fresh state, whose first save keeps both damaged
  // files aside. Refused when the last load succeeded, so that a stray call
  // can never replace tasks that loaded.
  Result<AppState> start_fresh();

  // Writes a stamped copy of `state` (see the calling sequence above). The
  // failure text names the step; its cause is the OS error.
  Result<SaveReport> save_state_to_disk(const AppState& state);

 private:
  Result<AppState> load();
  Status keep_damaged_files(const std::filesystem::path& state_path,
                            const std::filesystem::path& backup_path, SaveReport& report);
  // `already_read`: the current state.json's bytes, when the caller has them.
  Status write_backup(const std::filesystem::path& state_path,
                      const std::filesystem::path& backup_path,
                      const std::optional<std::string>& already_read);
  Status move_aside(const std::filesystem::path& path, std::filesystem::path& kept);

  FileSystem& files_;
  std::filesystem::path directory_;
  Clock clock_;
  // Set by a load that found state.json damaged, until a save keeps it aside.
  Recovery recovery_ = Recovery::kNone;
  bool backup_damaged_ = false;
  bool last_load_failed_ = false;
};

}  // namespace quorvelle
