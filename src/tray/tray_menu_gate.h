// Which clicks on the tray's menu are acted on. The menu shows one task;
// the ids of its task items carry that task's turn (a number that changes
// whenever the active task does), so a click on a menu shown for an earlier
// task, which a tray may send after the menu changed, does nothing. And each
// item acts at most once a second, however many clicks a tray sends at once.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace quorvelle {

class TrayMenuGate {
 public:
  // Items are numbered 1 to kItems - 1 by the menu; ids are built on them.
  static constexpr std::int32_t kItems = 16;
  using Clock = std::chrono::steady_clock;

  // The task the menu shows from now on ("" for none).
  void show(const std::string& task_id);
  const std::string& task() const { return task_; }

  // The id to give `item` in the menu as shown now: task items (acting on
  // the task shown) carry the turn, the others don't.
  std::int32_t id(std::int32_t item, bool task_item) const;

  // The item that `id` stands for, when a click on it is to be acted on at
  // `now`: not from an earlier task's menu, nor within a second of that
  // item's last accepted click.
  std::optional<std::int32_t> click(std::int32_t id, Clock::time_point now);

 private:
  std::string task_;
  std::int32_t turn_ = 1;
  std::array<std::optional<Clock::time_point>, kItems> last_{};
};

}  // namespace quorvelle
