#include "host/panel/status_order.h"

namespace quorvelle {
namespace {

// Far longer than the two ways to the follower can differ.
constexpr double kMostReorderMs = 10'000;

}  // namespace

bool StatusOrder::take(const std::optional<Json>& status) {
  const auto at = status ? status->find("at") : Json::const_iterator{};
  if (!status || at == status->end() || !at->is_number()) {
    last_.reset();
    return true;
  }
  const double stamp = at->get<double>();
  if (last_ && stamp < *last_ && *last_ - stamp < kMostReorderMs) return false;
  last_ = stamp;
  return true;
}

}  // namespace quorvelle
