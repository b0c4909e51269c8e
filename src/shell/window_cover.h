// Whether the windows stacked above the program's window hide all of it.
// The X server can say so only where nothing composites the screen, so it
// is worked out from the stacking order instead: a window counts only if it
// is shown, draws every one of its pixels (no alpha, no opacity below full,
// no shape), and lies over ours. Anything it can't be sure of counts as
// not covering, so a window seen is never taken for one hidden.
#pragma once

#include <vector>

namespace quorvelle::shell {

// A rectangle on the screen, in the display's pixels.
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenRect&) const = default;
};

// A window above ours, as the display tells it.
struct WindowAbove {
  ScreenRect rect;
  // Mapped and on screen (not on another workspace, not minimised).
  bool shown = false;
  // Every pixel drawn solid: not translucent, not shaped.
  bool opaque = false;
};

// Whether `window` (of any size above nothing) is hidden whole by `above`.
bool fully_covered(const ScreenRect& window, const std::vector<WindowAbove>& above);

}  // namespace quorvelle::shell
