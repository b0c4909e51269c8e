// A command line that a second start of the program forwarded through
// GApplication (the small command uses the running copy's bus interface
// instead): handed to the host, its answers printed by the caller.
#pragma once

#include <gio/gio.h>

#include "shell/shell.h"

namespace quorvelle::shell::gtk {

// Handles `invocation` with `handler` (none: refused). The caller waits
// until the last reference to `invocation` goes, then prints what was
// printed here and ends with its exit status. Returns the handler's
// immediate status for the "command-line" signal.
int answer_forwarded_command_line(GApplicationCommandLine* invocation,
                                  const CommandLineHandler& handler);

}  // namespace quorvelle::shell::gtk
