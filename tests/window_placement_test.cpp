/*
 * Checks how a window's placement is chosen for remembering, tested against the connected monitors
 * and applied again. Placements are in logical units, while monitors are given in physical pixels
 * with a scale factor.
 */
#include "host/window/window_placement.h"

#include <gtest/gtest.h>

#include "fake_shell.h"

namespace quorvelle {
namespace {

// Pairs the outer position with the inner size, the two values a remembered placement is expected
// to hold.
shell::WindowState window_at(int x, int y, int width, int height) {
  shell::WindowState state;
  state.visible = true;
  state.outerPosition = {x, y};
  state.innerSize = {width, height};
  return state;
}

TEST(WindowPlacementTest, WhatIsRememberedAsTheProgramEnds) {
  const WindowConfig config;  // minimum 350x250
  const WindowPlacement before{10, 20, 400, 600, false};
  shell::WindowState minimized = window_at(5, 5, 500, 500);
  minimized.minimized = true;
  shell::WindowState maximized = window_at(0, 0, 1440, 900);
  maximized.maximized = true;
  struct Case {
    const char* what;
    shell::WindowState state;
    std::optional<WindowPlacement> before;
    std::optional<WindowPlacement> remembered;
  };
  // The card's 340x240 is below the 350x250 minimum, so the earlier placement stays. A maximised
  // window keeps the earlier bounds and only gains the flag, as its own 1440x900 is not the normal
  // size. With no earlier bounds, nothing is remembered.
  const Case cases[] = {
      {"a normal window", window_at(100, 50, 420, 640), before, WindowPlacement{100, 50, 420, 640}},
      {"minimised", minimized, before, before},
      {"the corner card", window_at(1080, 640, 340, 240), before, before},
      {"maximised", maximized, before, WindowPlacement{10, 20, 400, 600, true}},
      {"maximised, nothing before", maximized, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(placement_to_remember(c.state, config, c.before), c.remembered) << c.what;
  }
}

TEST(WindowPlacementTest, ItFitsOnlyWhollyOnAConnectedMonitor) {
  const std::vector<shell::Monitor> monitors{
      {"left", 1920, 1080, 0, 0, 1.0},
      {"right-hidpi", 2560, 1440, 3840, 0, 2.0},  // 1280x720 logical from x=1920
  };
  // Edges are inclusive: 1520+400 is 1920 and 480+600 is 1080, which still fits. On the scaled
  // monitor 200+600 is 800, beyond 720.
  const std::pair<WindowPlacement, bool> cases[] = {
      {{100, 100, 400, 600}, true},
      {{1520, 480, 400, 600}, true},   // touching the left monitor's corner
      {{1700, 100, 400, 600}, false},  // across the edge
      {{-50, 100, 400, 600}, false},   // partly off the desktop
      {{5000, 100, 400, 600}, false},  // a monitor no longer connected
      {{2000, 100, 400, 600}, true},   // on the scaled one, in logical units
      {{2000, 200, 400, 600}, false},  // below its 720 logical lines
  };
  for (const auto& [placement, fits] : cases) {
    EXPECT_EQ(placement_fits(placement, monitors), fits) << placement.x << "," << placement.y;
  }
  EXPECT_FALSE(placement_fits({0, 0, 10, 10}, {}));
}

TEST(WindowPlacementTest, RestoringSizesMovesAndMaximises) {
  testing::FakeWindow window;
  ASSERT_TRUE(restore_placement(window, {30, 40, 420, 640, true}));
  // The comparison is ordered: normal bounds come first, maximising last.
  EXPECT_EQ(window.calls,
            (std::vector<std::string>{"size 420x640", "position 30,40", "maximized true"}));
}

}  // namespace
}  // namespace quorvelle
