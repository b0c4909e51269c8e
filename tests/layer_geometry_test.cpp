/*
 * Checks the arithmetic that places a window: dragging it or one of its edges, keeping it on its
 * output and centring it. Boxes are written as left, top, width and height, and the cases are
 * tables whose text names the one that failed.
 */
#include "shell/layer_geometry.h"

#include <gtest/gtest.h>

namespace quorvelle::shell {
namespace {

TEST(LayerGeometry, ADragMovesTheWindowOrResizesItFromTheEdgeHeld) {
  const LayerBox start{100, 50, 400, 600};
  struct Case {
    const char* what;
    std::optional<ResizeEdge> edge;
    double dx, dy;
    LayerBox after;
  };
  // An edge uses only its own direction, so the east edge ignores the 99 down. The movement is
  // rounded, not the sum: -0.5 becomes -1 and 50 becomes 49. At the least width the west edge
  // stops at 160, because the right side stays at 500 and 500 - 340 = 160.
  const Case cases[] = {
      {"a move", std::nullopt, 30, -20, {130, 30, 400, 600}},
      {"a move rounds half a pixel away from zero", std::nullopt, 0.5, -0.5, {101, 49, 400, 600}},
      {"the east edge widens", ResizeEdge::kEast, 40, 99, {100, 50, 440, 600}},
      {"the south edge", ResizeEdge::kSouth, 99, 40, {100, 50, 400, 640}},
      {"the west edge keeps the east side put", ResizeEdge::kWest, -40, 0, {60, 50, 440, 600}},
      {"the north edge keeps the bottom put", ResizeEdge::kNorth, 0, 30, {100, 80, 400, 570}},
      {"the north-west corner", ResizeEdge::kNorthWest, 10, 10, {110, 60, 390, 590}},
      {"the north-east corner", ResizeEdge::kNorthEast, 10, 10, {100, 60, 410, 590}},
      {"the south-west corner", ResizeEdge::kSouthWest, 10, 10, {110, 50, 390, 610}},
      {"the south-east corner", ResizeEdge::kSouthEast, -10, -10, {100, 50, 390, 590}},
      // Never below the least size (340x240); the far side stays put.
      {"east below the least width", ResizeEdge::kEast, -300, 0, {100, 50, 340, 600}},
      {"west below the least width", ResizeEdge::kWest, 300, 0, {160, 50, 340, 600}},
      {"north below the least height", ResizeEdge::kNorth, 0, 500, {100, 410, 400, 240}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dragged(start, c.edge, c.dx, c.dy, 340, 240), c.after) << c.what;
  }
}

TEST(LayerGeometry, TheWindowStaysOnItsOutput) {
  struct Case {
    const char* what;
    LayerBox box;
    int width, height;
    LayerBox kept;
  };
  // The furthest left position is 1920 - 400 = 1520. A window too large for its output keeps its
  // size, and an output of size 0 leaves the box alone.
  const Case cases[] = {
      {"inside", {100, 50, 400, 600}, 1920, 1080, {100, 50, 400, 600}},
      {"off the left and top", {-30, -5, 400, 600}, 1920, 1080, {0, 0, 400, 600}},
      {"off the right and bottom", {1800, 900, 400, 600}, 1920, 1080, {1520, 480, 400, 600}},
      {"larger than the output: its top-left corner",
       {50, 50, 2000, 1200},
       1920,
       1080,
       {0, 0, 2000, 1200}},
      {"an output of unknown size", {-30, 5000, 400, 600}, 0, 0, {-30, 5000, 400, 600}},
  };
  for (const Case& c : cases) EXPECT_EQ(kept_on_output(c.box, c.width, c.height), c.kept) << c.what;
  // Half the spare room on each side: (1920 - 400) / 2 = 760 and (1080 - 600) / 2 = 240.
  EXPECT_EQ(centred({0, 0, 400, 600}, 1920, 1080), (LayerBox{760, 240, 400, 600}));
}

}  // namespace
}  // namespace quorvelle::shell
