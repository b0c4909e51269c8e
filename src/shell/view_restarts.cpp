/*
 * Decides on a reload by counting the view ends in a sliding window.
 */
#include "shell/view_restarts.h"

namespace quorvelle::shell {

bool ViewRestarts::ended(std::chrono::steady_clock::time_point now) {
  // Pushed first, so the loop below stops at this entry at the latest.
  ends_.push_back(now);
  while (now - ends_.front() > kLoopWindow) ends_.pop_front();
  return ends_.size() < kLoopCount;
}

}  // namespace quorvelle::shell
