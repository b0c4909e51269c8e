// The spotlight's running time on a key. While the desktop shows through
// the page, WebKit lays each update over the pixels its store holds, so a
// translucent part repainted goes wrong; an opaque one comes out exact. So
// the page paints the running time on opaque black (the key) and says
// where; the painter takes the time's pixels from the store, where they
// are exact, and puts back what lies behind the key: the same text over
// that colour. Each second then costs the few pixels of the time instead
// of the whole page painted into a new store.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/window_cover.h"

namespace quorvelle::shell {

// A rectangle of the page, in its CSS pixels.
struct PageRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

struct ClockKey {
  // The running time, on opaque black.
  PageRect clock;
  // All the page repaints for it each second: an update within this
  // changed nothing else.
  PageRect changes;
  // A point of the page that shows what lies behind the time, without it.
  double behind_x = 0;
  double behind_y = 0;
  // The time's colour, opaque.
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

// The pixels wholly inside `rect`, and those it touches at all, at `scale`
// device pixels to a CSS pixel.
ScreenRect pixels_inside(const PageRect& rect, int scale);
ScreenRect pixels_touched(const PageRect& rect, int scale);
// Whether `inner` lies within `outer` (an empty `inner` always does).
bool contains(const ScreenRect& outer, const ScreenRect& inner);

// A pixel as cairo holds it: premultiplied, alpha in the top byte.
using Pixel = std::uint32_t;

constexpr bool opaque(Pixel pixel) { return (pixel >> 24) == 0xff; }

// A pixel of the time painted on the key, as it would have been painted
// over `behind`: the time's coverage of the pixel read from the channel
// where its colour is strongest. A pixel that isn't opaque is not on the
// key and comes back as it is.
Pixel unkeyed(Pixel keyed, const ClockKey& key, Pixel behind);

// A surface's pixels, row by row, as cairo holds them.
struct PixelRows {
  unsigned char* data;
  int stride;
  int width;
  int height;
  Pixel& at(int x, int y) const { return *reinterpret_cast<Pixel*>(data + y * stride + x * 4); }
  bool holds(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Which pixels of a rectangle lie on the key, row by row.
struct KeyedPixels {
  ScreenRect area;
  std::vector<bool> on_key;
};

// In a clean picture (the page painted whole into a new store), the time's
// pixels in `area` turned back into the time over `behind`. Returns those
// that were on the key: the opaque ones. A pixel the rectangle only
// touches may lie off the key, and shows what is behind already.
KeyedPixels unkey_picture(const PixelRows& picture, const ScreenRect& area, const ClockKey& key,
                          Pixel behind);

// An update's pixels of the time (`update` starts at the rectangle's first
// pixel) turned back into `picture`, where the clean picture had the key.
// Off the key an update is laid over the store's pixels, and there they
// deepen each second until they are opaque too: they are never taken.
void unkey_update(const PixelRows& picture, const KeyedPixels& keyed, const PixelRows& update,
                  const ClockKey& key, Pixel behind);

}  // namespace quorvelle::shell
