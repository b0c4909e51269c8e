// Reaching the running copy from another process: starting one, waiting for
// it to appear on the session bus, and handing it a command line.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "result.h"

namespace quorvelle::shell::gtk {

// Runs this program's own executable, with no arguments, in a new session
// with its standard streams on /dev/null: it outlives the caller and the
// caller's terminal.
Status start_own_program_detached();

// Waits up to `limit` for `application_id` to be owned on the session bus,
// told by the bus itself (no polling); with a zero limit, only looks.
bool wait_for_bus_name(const std::string& application_id, std::chrono::milliseconds limit);

// Hands `args` to the copy that owns `application_id`, which prints its
// answer on this process's standard output and error; its exit code.
Result<int> forward_command_line(const std::string& application_id,
                                 const std::vector<std::string>& args);

}  // namespace quorvelle::shell::gtk
