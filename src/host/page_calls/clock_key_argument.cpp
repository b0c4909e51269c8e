/*
 * Turns the page's JSON description of the clock key into a `shell::ClockKey`, or gives the first
 * thing found wrong with it. `clock_key_of` goes through the two rectangles, the point and the
 * colour in turn, and every coordinate passes the same range check. The failures carry only a
 * text, with no cause, so that a caller can put it into a refusal of its own.
 */
#include "host/page_calls/clock_key_argument.h"

#include <cmath>
#include <string>

namespace quorvelle {
namespace {

// Far beyond any window; a page's number past it is a mistake.
constexpr double kFarthest = 100000;

Result<double> coordinate(const Json& object, const char* name, double least) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_number()) {
    return Failure{std::string("expected a number `") + name + "`", ""};
  }
  const double value = found->get<double>();
  // NaN is false in both comparisons, so without the finite test it would count as in range.
  if (!std::isfinite(value) || value < least || value > kFarthest) {
    return Failure{std::string("`") + name + "` is out of range", ""};
  }
  return value;
}

Result<shell::PageRect> rect_of(const Json& given, const char* name) {
  const auto found = given.find(name);
  if (found == given.end() || !found->is_object()) {
    return Failure{std::string("expected a rectangle `") + name + "`", ""};
  }
  shell::PageRect rect;
  // Both arrays are walked with one index and must keep the same order. The loop also relies on x
  // and y being the first two: these may go down to -100000, while width and height start at 0.
  double* fields[] = {&rect.x, &rect.y, &rect.width, &rect.height};
  const char* names[] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    Result<double> value = coordinate(*found, names[i], i < 2 ? -kFarthest : 0);
    // The rectangle's name goes in front, as in "clock: `width` is out of range".
    if (!value) return Failure{std::string(name) + ": " + value.failure().text, ""};
    *fields[i] = value.value();
  }
  return rect;
}

}  // namespace

Result<shell::ClockKey> clock_key_of(const Json& given) {
  if (!given.is_object()) return Failure{"expected an object or null", ""};
  shell::ClockKey key;
  Result<shell::PageRect> clock = rect_of(given, "clock");
  if (!clock) return clock.failure();
  key.clock = clock.value();
  Result<shell::PageRect> changes = rect_of(given, "changes");
  if (!changes) return changes.failure();
  key.changes = changes.value();
  const auto behind = given.find("behind");
  if (behind == given.end() || !behind->is_object()) {
    return Failure{"expected a point `behind`", ""};
  }
  Result<double> x = coordinate(*behind, "x", -kFarthest);
  Result<double> y = coordinate(*behind, "y", -kFarthest);
  // When both coordinates are wrong, only x is reported.
  if (!x || !y) return Failure{"behind: " + (!x ? x : y).failure().text, ""};
  key.behind_x = x.value();
  key.behind_y = y.value();
  const auto color = given.find("color");
  // Exactly three items are required, which keeps the indexes 0 to 2 below inside the array.
  if (color == given.end() || !color->is_array() || color->size() != 3) {
    return Failure{"expected `color` as [red, green, blue]", ""};
  }
  std::uint8_t* channels[] = {&key.red, &key.green, &key.blue};
  for (int i = 0; i < 3; ++i) {
    const Json& value = (*color)[i];
    if (!value.is_number_unsigned() || value.get<unsigned>() > 255) {
      return Failure{"expected `color` as [red, green, blue], each 0 to 255", ""};
    }
    *channels[i] = static_cast<std::uint8_t>(value.get<unsigned>());
  }
  return key;
}

}  // namespace quorvelle
