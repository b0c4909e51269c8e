// How often the page needs the clock's tick. While nobody can see the
// window and nothing is due, the page names a moment before which it needs
// no tick, and the clock loop sends none until then (it still reads the
// clocks each second); the page catches up the seconds in between at once
// when it wakes. Never longer than the contract's most from when it was
// asked, so a page that stops asking gets its ticks back; and never while
// a panel follows the status, which wants every second. Thread-safe.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace quorvelle {

class TickPace {
 public:
  // No tick before `until_ms` (ms since the epoch), at most the contract's
  // most after `now_ms`; nullopt: a tick each second again.
  void hold_until(std::optional<std::int64_t> until_ms, std::int64_t now_ms);
  void set_followed(bool followed);
  // Whether the tick due at `now_ms` is held back.
  bool holds(std::int64_t now_ms) const;

 private:
  std::atomic<std::int64_t> untilMs_{0};
  std::atomic<bool> followed_{false};
};

}  // namespace quorvelle
