#include "shell/clock_key.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvelle::shell {
namespace {

constexpr Pixel argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

// The spotlight's coral time, and its box over the card (premultiplied, not opaque).
ClockKey coral_key() {
  ClockKey key;
  key.red = 255;
  key.green = 107;
  key.blue = 107;
  return key;
}
constexpr Pixel kBox = argb(232, 80, 40, 60);

TEST(ClockKey, TheTimesPixelsComeBackAsIfPaintedOverWhatLiesBehind) {
  const ClockKey key = coral_key();
  const Pixel behind = kBox;
  struct Case {
    const char* what;
    Pixel keyed;
    Pixel expected;
  };
  const Case cases[] = {
      {"the bare key", argb(255, 0, 0, 0), behind},
      {"all the time's colour", argb(255, 255, 107, 107), argb(255, 255, 107, 107)},
      // Coverage 0.4: 0.4 * 255 + 0.6 * 232 and so on.
      {"an edge of a digit", argb(255, 102, 43, 43), argb(241, 150, 67, 79)},
      {"not on the key: left as it is", argb(200, 102, 43, 43), argb(200, 102, 43, 43)},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(unkeyed(each.keyed, key, behind), each.expected) << each.what;
  }
}

// A row of the time's rectangle whose ends the key doesn't reach: where
// the rectangle only touches a pixel, the key may stop short of it.
TEST(ClockKey, OnlyThePixelsOnTheKeyAreTurnedBack) {
  const ClockKey key = coral_key();
  const Pixel behind = kBox;
  const Pixel digit_edge = argb(255, 102, 43, 43);
  const Pixel the_time = argb(255, 255, 107, 107);
  Pixel clean[4] = {behind, argb(255, 0, 0, 0), the_time, behind};
  const PixelRows picture{reinterpret_cast<unsigned char*>(clean), 16, 4, 1};
  const KeyedPixels keyed = unkey_picture(picture, {0, 0, 4, 1}, key, behind);
  EXPECT_EQ(keyed.on_key, (std::vector<bool>{false, true, true, false}));
  EXPECT_EQ(std::vector<Pixel>(clean, clean + 4),
            (std::vector<Pixel>{behind, behind, the_time, behind}));

  // A second later: off the key, the update laid over the store each second
  // has deepened the box until it is opaque; it must not read as the time.
  const Pixel deepened = argb(255, 87, 43, 65);
  Pixel update[4] = {deepened, digit_edge, argb(255, 0, 0, 0), deepened};
  unkey_update(picture, keyed, {reinterpret_cast<unsigned char*>(update), 16, 4, 1}, key, behind);
  EXPECT_EQ(std::vector<Pixel>(clean, clean + 4),
            (std::vector<Pixel>{behind, argb(241, 150, 67, 79), behind, behind}));
}

TEST(ClockKey, TheCoverageIsReadWhereTheColourIsStrongest) {
  ClockKey blue;
  blue.blue = 200;
  const Pixel behind = argb(0, 0, 0, 0);
  // Half covered: half the colour, half opaque, over nothing.
  EXPECT_EQ(unkeyed(argb(255, 0, 0, 100), blue, behind), argb(128, 0, 0, 100));
  ClockKey black;
  EXPECT_EQ(unkeyed(argb(255, 0, 0, 0), black, argb(10, 1, 2, 3)), argb(10, 1, 2, 3));
}

TEST(ClockKey, RectanglesInDevicePixels) {
  const PageRect rect{10.3, 20.5, 100.4, 40.2};
  struct Case {
    const char* what;
    ScreenRect got;
    ScreenRect expected;
  };
  const Case cases[] = {
      {"inside", pixels_inside(rect, 1), {11, 21, 99, 39}},
      {"touched", pixels_touched(rect, 1), {10, 20, 101, 41}},
      {"touched at twice", pixels_touched(rect, 2), {20, 41, 202, 81}},
      {"inside a sliver", pixels_inside({5.2, 5.2, 0.5, 0.5}, 1), {6, 6, 0, 0}},
  };
  for (const Case& each : cases) EXPECT_EQ(each.got, each.expected) << each.what;
  EXPECT_TRUE(contains({0, 0, 10, 10}, {2, 2, 8, 8}));
  EXPECT_FALSE(contains({0, 0, 10, 10}, {2, 2, 9, 8}));
  EXPECT_TRUE(contains({0, 0, 10, 10}, {50, 50, 0, 0}));
}

}  // namespace
}  // namespace quorvelle::shell
