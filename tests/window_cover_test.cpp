/*
 * Checks when the windows above another one hide it entirely, which depends on the area they cover
 * together and not on any single one. A table runs fully_covered on one fixed window with a
 * different stack above it each time, and prints the case's name on a mismatch. Separate checks
 * take a target without area and a stack of many small windows.
 */
#include "shell/window_cover.h"

#include <gtest/gtest.h>

namespace quorvelle::shell {
namespace {

// Both flags are set, so a window that must not count is made by copying one and clearing a single
// flag.
WindowAbove solid(int x, int y, int width, int height) {
  return {{x, y, width, height}, true, true};
}

TEST(WindowCover, OnlyShownSolidWindowsThatLieOverAllOfItHideTheWindow) {
  const ScreenRect window{100, 100, 400, 600};
  WindowAbove translucent = solid(0, 0, 1920, 1080);
  translucent.opaque = false;
  WindowAbove elsewhere = solid(0, 0, 1920, 1080);
  elsewhere.shown = false;
  struct Case {
    const char* what;
    std::vector<WindowAbove> above;
    bool covered;
  };
  // The window spans x 100 to 500 and y 100 to 700. The four windows leave x 200 to 300 by y 200
  // to 600 open; the fifth spans 150 to 350 by 150 to 650 and closes it.
  const Case cases[] = {
      {"nothing above", {}, false},
      {"a full-screen window", {solid(0, 0, 1920, 1080)}, true},
      {"a window of exactly its size and place", {solid(100, 100, 400, 600)}, true},
      {"one pixel left showing on the right", {solid(100, 100, 399, 600)}, false},
      {"one pixel left showing at the top", {solid(100, 101, 400, 600)}, false},
      {"two halves side by side", {solid(0, 0, 300, 1080), solid(300, 0, 1620, 1080)}, true},
      {"four windows around a hole",
       {solid(0, 0, 1920, 200), solid(0, 600, 1920, 480), solid(0, 0, 200, 1080),
        solid(300, 0, 1620, 1080)},
       false},
      {"the hole filled by a fifth",
       {solid(0, 0, 1920, 200), solid(0, 600, 1920, 480), solid(0, 0, 200, 1080),
        solid(300, 0, 1620, 1080), solid(150, 150, 200, 500)},
       true},
      {"overlapping windows", {solid(50, 50, 300, 700), solid(250, 80, 300, 640)}, true},
      {"a translucent full-screen window", {translucent}, false},
      {"a window on another workspace", {elsewhere}, false},
      {"a window beside it", {solid(500, 100, 400, 600)}, false},
      {"a window of no size", {solid(100, 100, 0, 0)}, false},
      {"coordinates at the ends of int",
       {solid(-2147483647, -2147483647, 2147483647, 2147483647),
        solid(0, 0, 2147483647, 2147483647)},
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(fully_covered(window, c.above), c.covered) << c.what;
  EXPECT_FALSE(fully_covered({0, 0, 0, 0}, {solid(0, 0, 10, 10)})) << "a window of no size";
}

TEST(WindowCover, AThousandScatteredWindowsStayBounded) {
  // Small windows spread over it leave many pieces; the answer comes
  // anyway, and is "not covered" while any of it shows.
  std::vector<WindowAbove> above;
  // A thousand 3 by 3 windows cover at most 9000 of the 240000 pixels, so something must still
  // show.
  for (int i = 0; i < 1000; ++i) above.push_back(solid((i * 37) % 400, (i * 53) % 600, 3, 3));
  EXPECT_FALSE(fully_covered({0, 0, 400, 600}, above));
}

}  // namespace
}  // namespace quorvelle::shell
