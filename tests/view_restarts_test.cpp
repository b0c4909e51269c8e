#include "shell/view_restarts.h"

#include <gtest/gtest.h>

namespace quorvelle::shell {
namespace {

using std::chrono::seconds;

// Each row: the seconds at which the view ended, and whether the last end
// loads it again.
TEST(ViewRestarts, ThreeEndsWithinAMinuteAreALoop) {
  struct Case {
    std::vector<int> at;
    bool restart;
    std::size_t recent;
  };
  const Case cases[] = {
      {{0}, true, 1},
      {{0, 30}, true, 2},
      {{0, 30, 59}, false, 3},
      {{0, 30, 60}, false, 3},  // a minute to the microsecond is still within it
      {{0, 30, 61}, true, 2},   // the first has aged out
      {{0, 100, 200, 300}, true, 1},
      {{0, 1, 2, 3}, false, 4},  // once a loop, the next end is one too
  };
  for (const Case& c : cases) {
    ViewRestarts restarts;
    const auto start = std::chrono::steady_clock::time_point{};
    bool restart = true;
    for (int second : c.at) restart = restarts.ended(start + seconds(second));
    EXPECT_EQ(restart, c.restart) << c.at.size() << " ends, the last at " << c.at.back();
    EXPECT_EQ(restarts.recent(), c.recent);
  }
}

}  // namespace
}  // namespace quorvelle::shell
