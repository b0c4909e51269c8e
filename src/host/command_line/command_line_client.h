// The process started with a command for the running copy: it hands the
// command over and prints the answer, starting the program first for `add`.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/command_line/command_line.h"
#include "shell/shell.h"

namespace quorvelle {

// The most a command line carries to the running copy: one message on the
// session bus, well under the bus's own limit (which would end this
// process without a word).
inline constexpr std::size_t kMaxForwardedBytes = 16u << 20;

struct ClientEnvironment {
  // The data directory's lock file: held while a copy runs.
  std::filesystem::path lockFile;
  // All of standard input, read only when a line asks for it.
  std::function<std::string()> readStandardInput;
  // How long a copy that holds the lock gets to appear on the session bus.
  std::chrono::milliseconds startLimit = std::chrono::seconds(20);
};

// The one argument the running copy receives: the page's request, with
// standard input's lines in place of "-" and each line made title text
// (see title_text). Refuses an `add` with no lines or with a line that
// isn't UTF-8, saying so in the user's language: nothing is sent.
Result<std::vector<std::string>> forwarded_arguments(CommandLine command,
                                                     const ClientEnvironment& environment);

// Whether a copy runs on the data directory, told by its lock (taken and
// let go at once): unknown when the lock can't be looked at.
enum class CopyState { kNone, kRunning, kUnknown };
CopyState running_copy_state(const std::filesystem::path& lock_file);

// Runs a page command (see is_page_command) through the running copy and
// returns the exit code: the copy's answer, or 1 with a line on stderr when
// no copy runs (after trying to start one, for `add`) or none can be reached.
int send_to_running_copy(const CommandLine& command, shell::RunningCopy& copy,
                         const ClientEnvironment& environment);

}  // namespace quorvelle
