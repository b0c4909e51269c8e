// Starting this program again as a process of its own.
#pragma once

#include "result.h"

namespace quorvelle::shell::gtk {

// Runs this program's own executable, with no arguments, in a new session
// with its standard streams on /dev/null: it outlives the caller and the
// caller's terminal.
Status start_own_program_detached();

}  // namespace quorvelle::shell::gtk
