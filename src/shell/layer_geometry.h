// Where a layer surface goes: the compositor never moves one itself, so the
// window's moves, resizes from an edge, centring and keeping it on its output
// are worked out here as margins from the output's top-left corner and a
// size, then applied by the Wayland side.
#pragma once

#include <optional>

namespace quorvelle::shell {

// The window's place on its output (margins) and its size, logical units.
struct LayerBox {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const LayerBox&) const = default;
};

// The edge or corner a resize is dragged from.
enum class ResizeEdge {
  kNorthWest,
  kNorth,
  kNorthEast,
  kWest,
  kEast,
  kSouthWest,
  kSouth,
  kSouthEast
};

// Where a drag that began with the window at `start` puts it once the
// pointer has moved by (`dx`, `dy`): moved whole with no edge; else resized
// from `edge`, never below the least size, the opposite sides staying put.
LayerBox dragged(const LayerBox& start, std::optional<ResizeEdge> edge, double dx, double dy,
                 int min_width, int min_height);

// The box with its margins kept on an output of that size (as much of it as
// fits, from the top-left corner); an output of unknown size (0) keeps it.
LayerBox kept_on_output(LayerBox box, int output_width, int output_height);

// The box centred on an output of that size.
LayerBox centred(LayerBox box, int output_width, int output_height);

}  // namespace quorvelle::shell
