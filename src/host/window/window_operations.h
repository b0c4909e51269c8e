// The window operations the page may call directly, on top of the shell's
// window primitives: exactly this list, every other name refused.
//
//   queries  scale_factor, inner_position, outer_position, inner_size,
//            outer_size, is_fullscreen, is_minimized, is_maximized,
//            is_focused, is_decorated, is_resizable, is_maximizable,
//            is_minimizable, is_closable, is_visible, title,
//            current_monitor, primary_monitor, available_monitors, theme
//   changes  center, maximize, unmaximize, toggle_maximize,
//            internal_toggle_maximize (a double-click on a drag region),
//            minimize, unminimize, show, hide, close, set_always_on_top
//            {enabled}, set_size {width, height}, set_position {x, y},
//            start_dragging
//   process  exit {code}
//
// Sizes and positions are logical units, except in monitor records
// (physical pixels), as the shell gives them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "shell/shell.h"

namespace quorvelle {

// The largest width or height the page may ask for: larger sizes cost
// gigabytes of window buffer and no screen shows them.
inline constexpr double kMaxWindowExtent = 16384;

// Every name `run_window_operation` runs.
std::vector<std::string_view> window_operation_names();

// Runs `operation` with its arguments (a JSON object as text) on `window`
// and answers with its result as JSON text, or with "window.NAME not
// allowed" for a name not in the list, or "window.NAME: REASON" for bad
// arguments or a shell failure. "exit" calls `exit_with` with the code.
Result<std::string> run_window_operation(shell::Window& window, const std::string& operation,
                                         const std::string& args_json,
                                         const std::function<void(int)>& exit_with);

}  // namespace quorvelle
