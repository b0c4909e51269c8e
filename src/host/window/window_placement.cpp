/*
 * Chooses which window geometry is worth keeping, tests whether a kept one still fits a monitor,
 * and applies it. A placement pairs the outer position with the inner size, and restoring hands
 * these same values to `set_position` and `set_size`.
 */
#include "host/window/window_placement.h"

namespace quorvelle {

std::optional<WindowPlacement> placement_to_remember(const shell::WindowState& state,
                                                     const WindowConfig& config,
                                                     const std::optional<WindowPlacement>& before) {
  if (state.minimized || !state.visible || state.fullscreen) return before;
  if (state.maximized) {
    if (!before) return std::nullopt;  // no size of its own to go back to
    WindowPlacement placement = *before;
    placement.maximized = true;
    return placement;
  }
  if (state.innerSize.width < config.minWidth || state.innerSize.height < config.minHeight)
    return before;
  return WindowPlacement{state.outerPosition.x, state.outerPosition.y, state.innerSize.width,
                         state.innerSize.height, false};
}

bool placement_fits(const WindowPlacement& placement, const std::vector<shell::Monitor>& monitors) {
  for (const shell::Monitor& monitor : monitors) {
    // A scale of zero or less counts as 1, which keeps the divisions finite. A monitor 3840 pixels
    // wide at scale 2 spans 1920 logical units, so x 1000 with width 1000 ends at 2000 and doesn't
    // fit.
    const double scale = monitor.scaleFactor > 0 ? monitor.scaleFactor : 1.0;
    const double left = monitor.x / scale;
    const double top = monitor.y / scale;
    const double right = left + monitor.width / scale;
    const double bottom = top + monitor.height / scale;
    if (placement.x >= left && placement.y >= top && placement.x + placement.width <= right &&
        placement.y + placement.height <= bottom) {
      return true;
    }
  }
  return false;
}

Status restore_placement(shell::Window& window, const WindowPlacement& placement) {
  // The first failure ends the sequence; steps already taken are not undone.
  if (Status sized = window.set_size(placement.width, placement.height); !sized) return sized;
  if (Status moved = window.set_position(placement.x, placement.y); !moved) return moved;
  if (placement.maximized) return window.set_maximized(true);
  return success();
}

}  // namespace quorvelle
