/*
 * Checks the choice between layer shell, X11 and plain Wayland. read_forced_backend turns the
 * setting's text into an optional path or a failure, choose_display_path weighs that against what
 * the session offers, and gdk_backends_for names the GDK backend for the result.
 */
#include "shell/display_choice.h"

#include <gtest/gtest.h>

namespace quorvelle::shell {
namespace {

struct Case {
  // Null stands for an unset variable.
  const char* forced;
  DisplayOffer offer;
  DisplayPath path;
};

TEST(DisplayChoice, TakesTheBestPathTheSessionOffers) {
  constexpr DisplayOffer kSway{true, true, true};           // layer surfaces and XWayland
  constexpr DisplayOffer kSwayNoX{true, false, true};       // layer surfaces only
  constexpr DisplayOffer kGnome{true, true, false};         // XWayland, no layer surfaces
  constexpr DisplayOffer kBareWayland{true, false, false};  // neither
  constexpr DisplayOffer kX11{false, true, false};
  constexpr DisplayOffer kNothing{false, false, false};
  // Unforced, layer surfaces win, then X11 even on a Wayland session, then plain Wayland; with
  // nothing offered the answer is still X11. Forcing x11 holds even where the session offers none,
  // and forcing wayland on kGnome passes over XWayland for plain Wayland.
  const Case cases[] = {
      {nullptr, kSway, DisplayPath::kLayerShell},
      {"", kSwayNoX, DisplayPath::kLayerShell},
      {nullptr, kGnome, DisplayPath::kX11},
      {nullptr, kBareWayland, DisplayPath::kPlainWayland},
      {nullptr, kX11, DisplayPath::kX11},
      {nullptr, kNothing, DisplayPath::kX11},
      {"x11", kSway, DisplayPath::kX11},
      {"x11", kBareWayland, DisplayPath::kX11},
      {"wayland", kSway, DisplayPath::kLayerShell},
      {"wayland", kGnome, DisplayPath::kPlainWayland},
  };
  for (const Case& c : cases) {
    // An empty or unset setting must read as a success, not as an unknown name.
    Result<std::optional<DisplayPath>> forced = read_forced_backend(c.forced);
    ASSERT_TRUE(forced) << c.forced;
    EXPECT_EQ(choose_display_path(forced.value(), c.offer), c.path)
        << (c.forced ? c.forced : "unset") << " wayland=" << c.offer.wayland
        << " x11=" << c.offer.x11 << " layer=" << c.offer.layer_shell;
  }
  EXPECT_STREQ(gdk_backends_for(DisplayPath::kX11), "x11");
  EXPECT_STREQ(gdk_backends_for(DisplayPath::kLayerShell), "wayland");
  EXPECT_STREQ(gdk_backends_for(DisplayPath::kPlainWayland), "wayland");
}

TEST(DisplayChoice, RefusesAnUnknownForcedBackendByName) {
  // Matching is exact: a capital letter, a leading space or a list of backends is enough to refuse
  // the value.
  for (const char* value : {"X11", "gtk", "wayland,x11", " x11"}) {
    Result<std::optional<DisplayPath>> forced = read_forced_backend(value);
    ASSERT_FALSE(forced) << value;
    EXPECT_EQ(forced.failure().text,
              std::string("QUORVELLE_BACKEND must be x11 or wayland, not \"") + value +
                  "\"; choosing by the session");
  }
}

}  // namespace
}  // namespace quorvelle::shell
