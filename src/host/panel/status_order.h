// A follower's statuses in the order the page worked them out. The copy's
// answer to Follow and the changes it pushes reach the follower by two
// ways, so one worked out earlier may arrive after a newer one; printed,
// it would turn a panel's clock back a second.
#pragma once

#include <optional>

#include "state/strict_json.h"

namespace quorvelle {

class StatusOrder {
 public:
  // Whether `status` (nullopt: no copy runs) is to be shown: not when its
  // "at" is older than that of one shown before. One older by more than a
  // reordering can make (a page loaded again after the clock was set back)
  // starts the count afresh; no status, or one without "at", resets it.
  bool take(const std::optional<Json>& status);

 private:
  std::optional<double> last_;
};

}  // namespace quorvelle
