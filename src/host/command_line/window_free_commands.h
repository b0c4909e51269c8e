// What a command line needs no window for: bad usage, --help, --version
// and history --csv answered here, and the page's commands (add, status...)
// handed to the running copy over the session bus. Shared by the small
// `quorvelle` command, which loads no window system, and the program.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "result.h"
#include "shell/shell.h"

namespace quorvelle {

// The application id of the copy that owns `directory`, both sides
// resolved, so that links and HOME settings never make two copies of one
// data directory miss each other, or two data directories meet.
std::string running_copy_id(const Result<std::filesystem::path>& directory);

// Reach the copy running under an application id: to hand it a command
// line, and to read its status.
using RunningCopyFor = std::function<std::unique_ptr<shell::RunningCopy>(const std::string& id)>;
using StatusReaderFor = std::function<std::unique_ptr<shell::StatusReader>(const std::string& id)>;

// The exit code once the command line `args` (the program name left out)
// is answered; nullopt when it asks for the program itself (no command),
// or for a page command other than status when `running_copy_for` is
// empty (a process that can't hand one over).
std::optional<int> answer_without_window(const std::vector<std::string>& args,
                                         const RunningCopyFor& running_copy_for,
                                         const StatusReaderFor& status_reader_for);

}  // namespace quorvelle
