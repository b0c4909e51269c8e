#include "host/window/window_commands.h"

#include <string>

#include "log.h"

namespace quorvelle {
namespace {

constexpr double kFocusWidth = 340;
constexpr double kFocusHeight = 240;

}  // namespace

Status apply_window_constraints(shell::Window& window) {
  if (Status removed = window.remove_max_size(); !removed) {
    return prefixed("Failed to remove max size constraint: ", removed.failure());
  }
  log_info("Window constraints removed - window can be resized freely");
  return success();
}

Status set_always_on_top(shell::Window& window, bool enabled) {
  if (Status pinned = window.set_always_on_top(enabled); !pinned) {
    return prefixed("Failed to set always on top: ", pinned.failure());
  }
  return apply_window_constraints(window);
}

Status shrink_to_corner(shell::Window& window) {
  if (Status sized = window.set_size(kFocusWidth, kFocusHeight); !sized) {
    return prefixed("Failed to set window size: ", sized.failure());
  }
  Result<std::optional<shell::Monitor>> monitor = window.current_monitor();
  if (!monitor) {
    return Failure{"Failed to get current monitor: " + monitor.failure().text, ""};
  }
  if (const auto& found = monitor.value()) {
    // The monitor's own origin is deliberately not added: the card goes to
    // the right edge measured from the desktop origin.
    const double x = static_cast<double>(found->width) / found->scaleFactor - kFocusWidth;
    if (Status moved = window.set_position(x, 0); !moved) {
      return prefixed("Failed to set window position: ", moved.failure());
    }
  }
  return success();
}

Status enable_focus_mode(shell::Window& window) {
  if (Status card = shrink_to_corner(window); !card) return card;
  if (Status pinned = window.set_always_on_top(true); !pinned) {
    return prefixed("Failed to set always on top: ", pinned.failure());
  }
  log_info("Focus mode enabled");
  return success();
}

Status set_see_through(shell::Window& window, bool enabled) {
  if (Status set = window.set_see_through(enabled); !set) {
    return prefixed("Failed to change how the window is painted: ", set.failure());
  }
  return success();
}

Status key_see_through_clock(shell::Window& window, const std::optional<shell::ClockKey>& key) {
  if (Status set = window.key_see_through_clock(key); !set) {
    return prefixed("Failed to change how the window is painted: ", set.failure());
  }
  return success();
}

Status disable_focus_mode(shell::Window& window) {
  if (Status unpinned = window.set_always_on_top(false); !unpinned) {
    return prefixed("Failed to disable always on top: ", unpinned.failure());
  }
  // The card was smaller than the window may otherwise be made.
  if (Status restored = window.restore_min_size(); !restored) {
    return prefixed("Failed to restore minimum size: ", restored.failure());
  }
  if (Status centred = window.center(); !centred) {
    return prefixed("Failed to center window: ", centred.failure());
  }
  if (Status constrained = apply_window_constraints(window); !constrained) {
    return constrained;
  }
  log_info("Focus mode disabled");
  return success();
}

}  // namespace quorvelle
