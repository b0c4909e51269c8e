// The page's own window operations: exactly the ones the window may be asked
// for, each refused by name when it is not one of them. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "main_window.h"
#include "result.h"

namespace quorvelle::shell::gtk {

// Runs `operation` with its arguments (JSON text) on `window` and answers
// with its result as JSON text. Sizes and positions are logical units except
// in monitor records. "exit" calls `exit_with` with the requested code.
Result<std::string> run_window_operation(MainWindow& window, const std::string& operation,
                                         const std::string& args_json,
                                         const std::function<void(int)>& exit_with);

}  // namespace quorvelle::shell::gtk
