#include "shell/window_cover.h"

#include <algorithm>

namespace quorvelle::shell {
namespace {

// More pieces than this and the answer is "not covered": it never is in
// practice, and the work stays bounded whatever the display reports.
constexpr std::size_t kMostPieces = 1024;

bool empty(const ScreenRect& rect) { return rect.width <= 0 || rect.height <= 0; }

// What of `piece` lies outside `cut`, as up to four rectangles.
void subtract(const ScreenRect& piece, const ScreenRect& cut, std::vector<ScreenRect>& out) {
  const long left = std::max<long>(piece.x, cut.x);
  const long top = std::max<long>(piece.y, cut.y);
  const long right = std::min<long>(static_cast<long>(piece.x) + piece.width,
                                    static_cast<long>(cut.x) + cut.width);
  const long bottom = std::min<long>(static_cast<long>(piece.y) + piece.height,
                                     static_cast<long>(cut.y) + cut.height);
  if (left >= right || top >= bottom) {
    out.push_back(piece);
    return;
  }
  const long piece_right = static_cast<long>(piece.x) + piece.width;
  const long piece_bottom = static_cast<long>(piece.y) + piece.height;
  auto add = [&out](long x, long y, long r, long b) {
    if (r > x && b > y) {
      out.push_back({static_cast<int>(x), static_cast<int>(y), static_cast<int>(r - x),
                     static_cast<int>(b - y)});
    }
  };
  add(piece.x, piece.y, piece_right, top);          // above the cut
  add(piece.x, bottom, piece_right, piece_bottom);  // below it
  add(piece.x, top, left, bottom);                  // to its left
  add(right, top, piece_right, bottom);             // to its right
}

}  // namespace

bool fully_covered(const ScreenRect& window, const std::vector<WindowAbove>& above) {
  if (empty(window)) return false;
  std::vector<ScreenRect> uncovered{window};
  std::vector<ScreenRect> next;
  for (const WindowAbove& other : above) {
    if (!other.shown || !other.opaque || empty(other.rect)) continue;
    next.clear();
    for (const ScreenRect& piece : uncovered) subtract(piece, other.rect, next);
    uncovered.swap(next);
    if (uncovered.empty()) return true;
    if (uncovered.size() > kMostPieces) return false;
  }
  return false;
}

}  // namespace quorvelle::shell
