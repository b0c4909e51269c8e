// The state file store: the user's whole AppState in one file,
//   <application-data directory>/quorvelle/state.json
// with state.json.bak (the file as it was before the latest save that found
// one) and, transiently, state.json.tmp.
//
// Calling sequence of a save, each step stopping the save when it fails:
//   1. stamp a copy (meta.lastSavedAt = now, meta.appVersion = "1.0.0")
//   2. serialise it to pretty JSON text in memory
//   3. write state.json.tmp and flush it to stable storage
//   4. copy state.json byte for byte to state.json.bak, when it exists
//   5. rename state.json.tmp onto state.json, then flush the directory
// state.json is replaced in one step, so a reader, a crash of this process or
// a power loss leaves either the old or the new document, never a mixture.
// A failed save leaves state.json as it was.
//
// Every call blocks on file input and output: run it on a worker thread.
// Saves are serialised by one lock; loads need none.
#pragma once

#include <filesystem>

#include "app_state.h"
#include "result.h"

namespace quorvelle {

// The per-user application-data directory: $XDG_DATA_HOME when it is an
// absolute path, else ~/.local/share (macOS: ~/Library/Application Support),
// with the home directory taken from HOME when set and not empty, else from
// the user database. Fails with "Failed to get app data directory".
Result<std::filesystem::path> get_app_data_directory();

// The full path of state.json. Creates the state directory (and missing
// parents) on every call; fails with "Failed to get app data directory" or
// "Failed to create app data directory".
Result<std::filesystem::path> get_state_file_path();

// The stored document, falling back to the backup when state.json can't be
// parsed, and to create_empty_state() when there is nothing usable to load.
// Fails only when no directory can be had, or when state.json is unparsable
// and its backup can't be read or parsed. Never writes a file.
Result<AppState> load_state_from_disk();

// Writes a stamped copy of `state` (see the calling sequence above) and
// returns that copy. The failure texts name the step that failed.
Result<AppState> save_state_to_disk(const AppState& state);

}  // namespace quorvelle
