// The command lines a process answers by itself, with no running copy and
// no display: bad usage, --help, --version and history --csv.
#pragma once

#include <filesystem>
#include <optional>

#include "host/command_line/command_line.h"
#include "result.h"

namespace quorvelle {

// The exit code when `command` is answered here (its output printed), or
// nullopt when it is for the program or its running copy.
std::optional<int> run_local_command(const Result<CommandLine>& command,
                                     const Result<std::filesystem::path>& state_directory);

}  // namespace quorvelle
