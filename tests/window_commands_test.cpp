/*
 * Runs the window commands against a FakeWindow that logs the calls made on it as text, and
 * compares that log, in order, with the expected one. Each command test starts from a new window,
 * sets its monitor or a failing call where that matters, and captures stdout around the command,
 * because the printed lines are part of what is checked. The corner arithmetic is also tested
 * directly through corner_position, without a window.
 */
#include "host/window/window_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_shell.h"

namespace quorvelle {
namespace {

using ::testing::ElementsAre;
using testing::FakeWindow;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// Expected wherever removing the maximum size succeeds, so both pinning and leaving focus mode
// print it.
constexpr const char* kConstraintsLine =
    "Window constraints removed - window can be resized freely\n";

TEST(WindowCommands, SetAlwaysOnTopPinsThenAppliesConstraints) {
  // Unpinning goes through the constraints step as well, so both values expect the same second
  // call and the same output.
  for (bool enabled : {false, true}) {
    FakeWindow window;
    CaptureStdout();
    EXPECT_TRUE(set_always_on_top(window, enabled));
    EXPECT_EQ(GetCapturedStdout(), kConstraintsLine);
    EXPECT_THAT(window.calls, ElementsAre(enabled ? "always_on_top true" : "always_on_top false",
                                          "remove_max_size"));
  }
}

TEST(WindowCommands, EnableFocusModeMovesToTheTopRightCorner) {
  struct Case {
    std::uint32_t width;
    double scale;
  };
  // Both screens are 1440 wide once divided by their scale (2880 / 2.0), and 1440 - 340 leaves
  // 1100. The monitor's x of 500 does not shift the expected position.
  for (const Case& screen : {Case{1440, 1.0}, Case{2880, 2.0}}) {
    FakeWindow window;
    window.monitor =
        shell::Monitor{.width = screen.width, .height = 900, .x = 500, .scaleFactor = screen.scale};
    CaptureStdout();
    EXPECT_TRUE(enable_focus_mode(window));
    EXPECT_EQ(GetCapturedStdout(), "Focus mode enabled\n");
    EXPECT_THAT(window.calls, ElementsAre("size 340x240", "position 1100,0", "always_on_top true"));
  }
}

// The card keeps clear of panels and docks at the top and the right.
TEST(WindowCommands, TheCornerIsThatOfTheWorkArea) {
  struct Case {
    const char* what;
    shell::Monitor monitor;
    CornerPosition corner;
  };
  // The corner is in scaled units, counted from the monitor's own origin. With the dock, 1376 -
  // 340 gives 1036. On the second monitor the right edge is (1440 + 2880 - 1440) / 2 = 1440, so x
  // is 1100, and the panel's 64 becomes 32. A work area 100 high cannot hold a card of 240, so the
  // whole monitor is used and y is 0, not 800.
  const std::vector<Case> cases{
      {"no work area known", {.width = 1440, .height = 900}, {1100, 0}},
      {"a top panel of 32",
       {.width = 1440, .height = 900, .workArea = shell::WorkArea{0, 32, 1440, 868}},
       {1100, 32}},
      {"a dock on the right",
       {.width = 1440, .height = 900, .workArea = shell::WorkArea{0, 0, 1376, 900}},
       {1036, 0}},
      {"a second monitor, its panel at scale 2",
       {.width = 2880,
        .height = 1800,
        .x = 1440,
        .scaleFactor = 2.0,
        .workArea = shell::WorkArea{1440, 64, 2880, 1736}},
       {1100, 32}},
      {"a work area too small for the card",
       {.width = 1440, .height = 900, .workArea = shell::WorkArea{0, 800, 1440, 100}},
       {1100, 0}},
  };
  for (const Case& c : cases) {
    const CornerPosition corner = corner_position(c.monitor);
    EXPECT_EQ(corner.x, c.corner.x) << c.what;
    EXPECT_EQ(corner.y, c.corner.y) << c.what;
  }
}

TEST(WindowCommands, ShrinkToCornerIsTheSameCardUnpinnedAndSilent) {
  FakeWindow window;
  window.monitor = shell::Monitor{.width = 1440, .height = 900, .scaleFactor = 1.0};
  CaptureStdout();
  EXPECT_TRUE(shrink_to_corner(window));
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_THAT(window.calls, ElementsAre("size 340x240", "position 1100,0"));
}

// The fake's monitor is left unset here. That counts as success: only the position call is
// skipped, and pinning still follows.
TEST(WindowCommands, EnableFocusModeOnNoMonitorStillResizesAndPins) {
  FakeWindow window;
  CaptureStdout();
  EXPECT_TRUE(enable_focus_mode(window));
  // The text is not checked, but the capture must still be ended, as GoogleTest allows one stdout
  // capture at a time.
  GetCapturedStdout();
  EXPECT_THAT(window.calls, ElementsAre("size 340x240", "always_on_top true"));
}

TEST(WindowCommands, DisableFocusModeUnpinsCentresAndConstrains) {
  FakeWindow window;
  CaptureStdout();
  EXPECT_TRUE(disable_focus_mode(window));
  // The constraints line comes first because that step prints its own message before the command
  // reports that it is done.
  EXPECT_EQ(GetCapturedStdout(), std::string(kConstraintsLine) + "Focus mode disabled\n");
  EXPECT_THAT(window.calls,
              ElementsAre("always_on_top false", "restore_min_size", "center", "remove_max_size"));
}

// One row makes a single window call fail. The command is a plain function pointer, so a lambda
// used here must capture nothing. The last field holds the calls logged before the failure; the
// failing call itself is not among them.
struct FailingStep {
  const char* failing;
  Status (*command)(shell::Window&);
  const char* text;
  std::vector<std::string> applied_before;
};

TEST(WindowCommands, StopAtTheFirstFailingStepWithItsPrefix) {
  const auto pin = [](shell::Window& w) { return set_always_on_top(w, true); };
  const std::vector<FailingStep> cases = {
      {"remove_max_size",
       apply_window_constraints,
       "Failed to remove max size constraint: event loop closed",
       {}},
      {"always_on_top", pin, "Failed to set always on top: event loop closed", {}},
      {"remove_max_size",
       pin,
       "Failed to remove max size constraint: event loop closed",
       {"always_on_top true"}},
      {"size", enable_focus_mode, "Failed to set window size: event loop closed", {}},
      {"current_monitor",
       enable_focus_mode,
       "Failed to get current monitor: event loop closed",
       {"size 340x240"}},
      {"position",
       enable_focus_mode,
       "Failed to set window position: event loop closed",
       {"size 340x240"}},
      {"always_on_top",
       enable_focus_mode,
       "Failed to set always on top: event loop closed",
       {"size 340x240", "position 1100,0"}},
      {"always_on_top",
       disable_focus_mode,
       "Failed to disable always on top: event loop closed",
       {}},
      {"restore_min_size",
       disable_focus_mode,
       "Failed to restore minimum size: event loop closed",
       {"always_on_top false"}},
      {"center",
       disable_focus_mode,
       "Failed to center window: event loop closed",
       {"always_on_top false", "restore_min_size"}},
      {"remove_max_size",
       disable_focus_mode,
       "Failed to remove max size constraint: event loop closed",
       {"always_on_top false", "restore_min_size", "center"}},
  };
  for (const FailingStep& step : cases) {
    FakeWindow window;
    // A monitor is needed for the position row: without one, enable_focus_mode would skip that
    // call and succeed.
    window.monitor = shell::Monitor{.width = 1440, .height = 900, .scaleFactor = 1.0};
    window.failing = step.failing;
    CaptureStdout();
    Status status = step.command(window);
    // Read before the ASSERT below, which leaves the test on failure and would otherwise leave the
    // capture open. A command that fails prints nothing, even when earlier steps took effect.
    EXPECT_EQ(GetCapturedStdout(), "") << step.text;
    ASSERT_FALSE(status) << step.text;
    EXPECT_EQ(status.failure().text, step.text);
    // Steps already applied are not rolled back, so the log ends just before the failing call.
    EXPECT_EQ(window.calls, step.applied_before) << step.text;
  }
}

}  // namespace
}  // namespace quorvelle
