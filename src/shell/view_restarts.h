// When the page's web process ends (a crash, the kernel's out-of-memory
// killer, a kill), the page is loaded again, as at start; but three ends
// within a minute are a loop, and the window says so instead of trying
// again. Pure logic, kept apart from the toolkit so a table can test it.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace quorvelle::shell {

class ViewRestarts {
 public:
  static constexpr std::size_t kLoopCount = 3;
  static constexpr std::chrono::seconds kLoopWindow{60};

  // The view ended at `now` (a steady clock): true to load it again, false
  // when this end makes a loop.
  bool ended(std::chrono::steady_clock::time_point now);

  // The ends within the last minute, this one included.
  std::size_t recent() const { return ends_.size(); }

 private:
  std::deque<std::chrono::steady_clock::time_point> ends_;
};

}  // namespace quorvelle::shell
