/*
 * Finds the device pixels of a page rectangle, and turns text painted on opaque black back into
 * text over another colour. unkey_picture goes first: it rewrites a full picture in place and
 * returns a mask of the pixels it found opaque. unkey_update needs that mask to carry later
 * updates into the picture. Both leave the colour arithmetic to unkeyed.
 */
#include "shell/clock_key.h"

#include <algorithm>
#include <cmath>

namespace quorvelle::shell {
namespace {

// Inward rounding can put the right edge before the left: 1.2 to 1.8 becomes 2 to 1, and the width
// is held at 0.
ScreenRect between(double left, double top, double right, double bottom) {
  const int x = static_cast<int>(left);
  const int y = static_cast<int>(top);
  return {x, y, std::max(0, static_cast<int>(right) - x),
          std::max(0, static_cast<int>(bottom) - y)};
}

std::uint32_t channel(Pixel pixel, int shift) { return (pixel >> shift) & 0xffU; }

}  // namespace

ScreenRect pixels_inside(const PageRect& rect, int scale) {
  return between(std::ceil(rect.x * scale), std::ceil(rect.y * scale),
                 std::floor((rect.x + rect.width) * scale),
                 std::floor((rect.y + rect.height) * scale));
}

ScreenRect pixels_touched(const PageRect& rect, int scale) {
  return between(std::floor(rect.x * scale), std::floor(rect.y * scale),
                 std::ceil((rect.x + rect.width) * scale),
                 std::ceil((rect.y + rect.height) * scale));
}

bool contains(const ScreenRect& outer, const ScreenRect& inner) {
  if (inner.width <= 0 || inner.height <= 0) return true;
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

Pixel unkeyed(Pixel keyed, const ClockKey& key, Pixel behind) {
  if (!opaque(keyed)) return keyed;
  const std::uint32_t text[3] = {key.red, key.green, key.blue};
  const int shifts[3] = {16, 8, 0};
  int strongest = 0;
  for (int i = 1; i < 3; ++i) {
    if (text[i] > text[strongest]) strongest = i;
  }
  // Coverage is measured against this value, so the largest channel gives the finest steps. The
  // cap below keeps the unsigned full - covered from wrapping.
  const std::uint32_t full = text[strongest];
  // Over black the pixel is the time's colour times its coverage,
  // covered / full. Most of the key is bare.
  const std::uint32_t covered = std::min(channel(keyed, shifts[strongest]), full);
  // Black text has full 0, hence covered 0, and leaves here before the division by full.
  if (covered == 0) return behind;
  // In whole numbers, rounded to the nearest: a second's few thousand
  // pixels.
  auto mix = [covered, full](std::uint32_t front, std::uint32_t back) -> Pixel {
    // Adding half of full rounds to nearest: front 255, back 0 and covered 100 of 200 give 25600 /
    // 200 = 128.
    return (covered * front + (full - covered) * back + full / 2) / full;
  };
  Pixel out = mix(0xff, channel(behind, 24)) << 24;
  for (int i = 0; i < 3; ++i) out |= mix(text[i], channel(behind, shifts[i])) << shifts[i];
  return out;
}

KeyedPixels unkey_picture(const PixelRows& picture, const ScreenRect& area, const ClockKey& key,
                          Pixel behind) {
  KeyedPixels keyed{area, std::vector<bool>(static_cast<std::size_t>(std::max(0, area.width)) *
                                            std::max(0, area.height))};
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      if (!picture.holds(area.x + x, area.y + y)) continue;
      Pixel& pixel = picture.at(area.x + x, area.y + y);
      if (!opaque(pixel)) continue;
      // Marked before the rewrite: the pixel may come out translucent and no longer be
      // recognisable as key.
      keyed.on_key[static_cast<std::size_t>(y) * area.width + x] = true;
      pixel = unkeyed(pixel, key, behind);
    }
  }
  return keyed;
}

void unkey_update(const PixelRows& picture, const KeyedPixels& keyed, const PixelRows& update,
                  const ClockKey& key, Pixel behind) {
  const ScreenRect& area = keyed.area;
  for (int y = 0; y < area.height && y < update.height; ++y) {
    for (int x = 0; x < area.width && x < update.width; ++x) {
      if (!keyed.on_key[static_cast<std::size_t>(y) * area.width + x]) continue;
      const Pixel pixel = update.at(x, y);
      // unkeyed hands a translucent pixel back unchanged, so without this test it would overwrite
      // the picture's.
      if (opaque(pixel) && picture.holds(area.x + x, area.y + y)) {
        picture.at(area.x + x, area.y + y) = unkeyed(pixel, key, behind);
      }
    }
  }
}

}  // namespace quorvelle::shell
