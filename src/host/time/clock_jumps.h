// Reads what happened to time between two of the host's ticks: the machine
// slept (the boot-time clock, which counts sleep, ran ahead of the
// monotonic one, which doesn't), or the wall clock was set forward while
// the machine was awake (it ran ahead of the boot-time clock).
#pragma once

#include <cstdint>
#include <optional>

namespace quorvelle {

// The three clocks at one moment, in milliseconds.
struct ClockReading {
  std::int64_t wallMs = 0;
  std::int64_t monotonicMs = 0;
  std::int64_t boottimeMs = 0;
};

// What came between two readings, in wall-clock time.
struct ClockJump {
  enum class Kind { kSlept, kSetForward };
  Kind kind = Kind::kSlept;
  std::int64_t fromMs = 0;
  std::int64_t untilMs = 0;
};

ClockReading read_clocks();

class ClockJumps {
 public:
  // Less than this between the clocks is a late tick, not a jump.
  static constexpr std::int64_t kToleranceMs = 2000;

  // Compares `reading` with the one before: a sleep, else a clock set
  // forward, else nothing. A clock set back is nothing here: the countdown
  // takes no seconds from it.
  std::optional<ClockJump> next(const ClockReading& reading);

  // Forgets the reading before: the next one starts afresh (after a sleep
  // that was told some other way).
  void restart() { previous_.reset(); }

 private:
  std::optional<ClockReading> previous_;
};

}  // namespace quorvelle
