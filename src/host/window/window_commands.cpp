#include "host/window/window_commands.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "log.h"

namespace quorvelle {
namespace {

constexpr double kFocusWidth = 340;
constexpr double kFocusHeight = 240;

}  // namespace

CornerPosition corner_position(const shell::Monitor& monitor) {
  // The monitor's own origin is deliberately not added: the card goes to
  // the right edge measured from the desktop origin. Only what panels and
  // docks take at the top and the right comes off, so the card sits clear
  // of them (a top panel's tray and clock stay clickable).
  const double scale = monitor.scaleFactor > 0 ? monitor.scaleFactor : 1.0;
  std::int64_t top = 0;
  std::int64_t right = 0;
  if (const auto& work = monitor.workArea) {
    top = std::max<std::int64_t>(0, std::int64_t{work->y} - monitor.y);
    right = std::max<std::int64_t>(
        0, (std::int64_t{monitor.x} + monitor.width) - (std::int64_t{work->x} + work->width));
    // A work area that leaves less than the card counts as none.
    if (top + kFocusHeight * scale > monitor.height ||
        right + kFocusWidth * scale > monitor.width) {
      top = 0;
      right = 0;
    }
  }
  return {static_cast<double>(std::int64_t{monitor.width} - right) / scale - kFocusWidth,
          static_cast<double>(top) / scale};
}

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
  // Reached only when pinning worked; a failure in lifting the maximum size then fails the whole
  // command, though the pin stays.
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
    const CornerPosition corner = corner_position(*found);
    if (Status moved = window.set_position(corner.x, corner.y); !moved) {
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
  // Centred after the minimum size is back, since a card that grew afterwards would no longer sit
  // in the centre.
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
