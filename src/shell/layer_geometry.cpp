/*
 * Works out window boxes from plain numbers, with no state and no calls to the window system. A
 * drag is computed from the box it began with, and fitting to the output is a separate step that a
 * drag doesn't do itself.
 */
#include "shell/layer_geometry.h"

#include <algorithm>
#include <cmath>

namespace quorvelle::shell {
namespace {

// Which sides of the window a resize from `edge` moves.
struct MovedSides {
  // The initializers in sides_of are positional and rely on this order.
  bool left = false, right = false, top = false, bottom = false;
};

MovedSides sides_of(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::kNorthWest:
      return {true, false, true, false};
    case ResizeEdge::kNorth:
      return {false, false, true, false};
    case ResizeEdge::kNorthEast:
      return {false, true, true, false};
    case ResizeEdge::kWest:
      return {true, false, false, false};
    case ResizeEdge::kEast:
      return {false, true, false, false};
    case ResizeEdge::kSouthWest:
      return {true, false, false, true};
    case ResizeEdge::kSouth:
      return {false, false, false, true};
    case ResizeEdge::kSouthEast:
      return {false, true, false, true};
  }
  return {};
}

}  // namespace

LayerBox dragged(const LayerBox& start, std::optional<ResizeEdge> edge, double dx, double dy,
                 int min_width, int min_height) {
  // The whole movement is rounded once, so rounding errors don't add up during a drag.
  const int x = static_cast<int>(std::lround(dx));
  const int y = static_cast<int>(std::lround(dy));
  LayerBox box = start;
  if (!edge) {
    box.left += x;
    box.top += y;
    return box;
  }
  const MovedSides sides = sides_of(*edge);
  if (sides.right) box.width = std::max(min_width, start.width + x);
  if (sides.bottom) box.height = std::max(min_height, start.height + y);
  if (sides.left) {
    box.width = std::max(min_width, start.width - x);
    // The margin follows from the limited width, which pins the right side. From left 100 and
    // width 400, dragging by 150 with a minimum of 300 gives width 300 and left 200; the right
    // side stays at 500.
    box.left = start.left + start.width - box.width;
  }
  if (sides.top) {
    box.height = std::max(min_height, start.height - y);
    box.top = start.top + start.height - box.height;
  }
  return box;
}

LayerBox kept_on_output(LayerBox box, int output_width, int output_height) {
  // The inner max keeps the upper bound from falling below 0, which std::clamp doesn't allow; a
  // box wider than the output gets margin 0.
  if (output_width > 0) box.left = std::clamp(box.left, 0, std::max(0, output_width - box.width));
  if (output_height > 0) box.top = std::clamp(box.top, 0, std::max(0, output_height - box.height));
  return box;
}

LayerBox centred(LayerBox box, int output_width, int output_height) {
  box.left = (output_width - box.width) / 2;
  box.top = (output_height - box.height) / 2;
  return box;
}

}  // namespace quorvelle::shell
