// Where the program keeps its files.
#pragma once

#include <filesystem>

#include "result.h"

namespace quorvelle {

// The per-user application-data directory: $XDG_DATA_HOME when it is an
// absolute path, else ~/.local/share (macOS: ~/Library/Application Support),
// with the home directory taken from HOME when set and not empty, else from
// the user database. Fails with "Failed to get app data directory".
Result<std::filesystem::path> get_app_data_directory();

// The program's own directory inside it, "quorvelle". Not created here.
Result<std::filesystem::path> get_state_directory();

// The state directory as it is when neither XDG_DATA_HOME nor HOME moves
// it: in the home directory that the user database gives.
Result<std::filesystem::path> get_usual_state_directory();

// The settings file: $XDG_CONFIG_HOME when it is an absolute path, else
// ~/.config, then quorvelle/settings.json. Fails with "Failed to get the
// configuration directory".
Result<std::filesystem::path> get_settings_path();

}  // namespace quorvelle
