/*
 * Packs a turn and an item number into one menu id, then unpacks it on a click to filter out stale
 * and repeated ones.
 */
#include "tray/tray_menu_gate.h"

#include <limits>

namespace quorvelle {
namespace {

constexpr auto kOncePer = std::chrono::seconds(1);
constexpr std::int32_t kTurns = std::numeric_limits<std::int32_t>::max() / TrayMenuGate::kItems;

}  // namespace

void TrayMenuGate::show(const std::string& task_id) {
  if (task_id == task_) return;
  task_ = task_id;
  // Turns run from 1 to kTurns - 1 and then restart at 1, so an id can't overflow and turn 0 stays
  // free for items without a task.
  turn_ = turn_ % (kTurns - 1) + 1;
}

std::int32_t TrayMenuGate::id(std::int32_t item, bool task_item) const {
  return task_item ? turn_ * kItems + item : item;
}

std::optional<std::int32_t> TrayMenuGate::click(std::int32_t id, Clock::time_point now) {
  if (id <= 0) return std::nullopt;
  // For example, id 35 is item 3 of turn 2.
  const std::int32_t item = id % kItems;
  const std::int32_t turn = id / kItems;
  if (item == 0 || (turn != 0 && turn != turn_)) return std::nullopt;
  std::optional<Clock::time_point>& last = last_[static_cast<std::size_t>(item)];
  if (last && now - *last < kOncePer) return std::nullopt;
  // Recorded for accepted clicks alone, so refused repeats don't extend the wait.
  last = now;
  return item;
}

}  // namespace quorvelle
