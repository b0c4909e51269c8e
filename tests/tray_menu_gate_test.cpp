#include "host/tray_menu_gate.h"

#include <gtest/gtest.h>

namespace quorvelle {
namespace {

using namespace std::chrono_literals;
constexpr std::int32_t kComplete = 3;
constexpr std::int32_t kQuit = 8;

TEST(TrayMenuGate, AClickActsOnTheTaskItsMenuShowedOnceASecond) {
  TrayMenuGate gate;
  const auto t0 = TrayMenuGate::Clock::time_point{} + 100s;
  gate.show("a");
  const std::int32_t complete_a = gate.id(kComplete, true);
  const std::int32_t quit = gate.id(kQuit, false);
  EXPECT_EQ(quit, kQuit);

  struct Step {
    const char* what;
    std::int32_t id;
    TrayMenuGate::Clock::duration at;
    std::optional<std::int32_t> acted;
  };
  const Step steps[] = {
      {"the menu's Complete", complete_a, 0ms, kComplete},
      {"again 150 ms later", complete_a, 150ms, std::nullopt},
      {"Quit is another item", quit, 150ms, kQuit},
      {"again a second later", complete_a, 1150ms, kComplete},
      {"an id no menu gave", 0, 3s, std::nullopt},
      {"an item no menu has", TrayMenuGate::kItems * 5, 3s, std::nullopt},
  };
  for (const Step& step : steps)
    EXPECT_EQ(gate.click(step.id, t0 + step.at), step.acted) << step.what;

  // The next task: the old menu's Complete does nothing, the new one acts.
  gate.show("b");
  EXPECT_EQ(gate.task(), "b");
  EXPECT_NE(gate.id(kComplete, true), complete_a);
  EXPECT_EQ(gate.click(complete_a, t0 + 10s), std::nullopt);
  EXPECT_EQ(gate.click(gate.id(kComplete, true), t0 + 10s), kComplete);
  EXPECT_EQ(gate.click(quit, t0 + 10s), kQuit);  // not tied to a task
  gate.show("b");                                // the same task shown again keeps its ids
  EXPECT_EQ(gate.click(gate.id(kComplete, true), t0 + 12s), kComplete);
}

// A flood (an EventGroup of a hundred thousand clicks) acts once.
TEST(TrayMenuGate, AFloodOfClicksActsOncePerItem) {
  TrayMenuGate gate;
  gate.show("a");
  const auto now = TrayMenuGate::Clock::now();
  int acted = 0;
  for (int i = 0; i < 100000; ++i) acted += gate.click(gate.id(kComplete, true), now) ? 1 : 0;
  EXPECT_EQ(acted, 1);
}

}  // namespace
}  // namespace quorvelle
