// The host's window commands. Each stops at its first failing step, leaving
// the earlier steps applied, and fails with that step's prefix followed by
// the shell's description. A step is done once the shell has taken it.
#pragma once

#include "result.h"
#include "shell/shell.h"

namespace quorvelle {

// Lifts any maximum size; the minimum stays.
Status apply_window_constraints(shell::Window& window);

// Pins or unpins, then re-applies the constraints.
Status set_always_on_top(shell::Window& window, bool enabled);

// Where the corner card's top-left corner goes, in logical units: the
// monitor's right edge (measured from the desktop origin) and top, less
// what panels and docks of its work area take at the right and the top.
struct CornerPosition {
  double x = 0;
  double y = 0;
};
CornerPosition corner_position(const shell::Monitor& monitor);

// The corner card: the window at 340x240 in the top-right corner of its
// monitor's work area (left where it is when it is on no monitor). Minimal
// mode.
Status shrink_to_corner(shell::Window& window);

// The corner card, pinned.
Status enable_focus_mode(shell::Window& window);

// Whether the page's transparent areas show the desktop at once (while the
// spotlight shows); see shell::Window::set_see_through.
Status set_see_through(shell::Window& window, bool enabled);
// Where the spotlight's running time is painted on its key, or nullopt.
Status key_see_through_clock(shell::Window& window, const std::optional<shell::ClockKey>& key);

// Unpins and centres the window, keeping its size (grown to the configured
// minimum when the card was smaller).
Status disable_focus_mode(shell::Window& window);

}  // namespace quorvelle
