// `quorvelle status`: the running copy's status read over the session bus
// and printed once, or with --follow a line at each change, for as long as
// the caller (a panel) reads them.
#pragma once

#include <filesystem>

#include "host/command_line/command_line.h"
#include "shell/shell.h"

namespace quorvelle {

// The exit code: 0 once printed (once, or when following ends because the
// output was closed); 1 with a line on stderr when no copy runs (once), or
// it couldn't tell, or the session bus went.
int print_status(const CommandLine& command, shell::StatusReader& reader,
                 const std::filesystem::path& lock_file);

}  // namespace quorvelle
