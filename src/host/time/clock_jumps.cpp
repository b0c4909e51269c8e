#include "host/time/clock_jumps.h"

#include <ctime>

namespace quorvelle {
namespace {

std::int64_t millis(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace

// The three clocks read together: a reading the thread was held up in the
// middle of (a loaded machine) is taken again, so that the pause never
// looks like a clock set forward.
ClockReading read_clocks() {
  ClockReading reading;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::int64_t before = millis(CLOCK_BOOTTIME);
    reading = {millis(CLOCK_REALTIME), millis(CLOCK_MONOTONIC), millis(CLOCK_BOOTTIME)};
    if (reading.boottimeMs - before < 100) break;
  }
  return reading;
}

std::optional<ClockJump> ClockJumps::next(const ClockReading& reading) {
  const std::optional<ClockReading> previous = previous_;
  previous_ = reading;
  if (!previous) return std::nullopt;
  const std::int64_t awake = reading.monotonicMs - previous->monotonicMs;
  const std::int64_t passed = reading.boottimeMs - previous->boottimeMs;
  const std::int64_t on_the_wall = reading.wallMs - previous->wallMs;
  if (passed - awake > kToleranceMs) {
    // Asleep from shortly after the previous reading until shortly before this one.
    return ClockJump{ClockJump::Kind::kSlept, reading.wallMs - (passed - awake), reading.wallMs};
  }
  if (on_the_wall - passed > kToleranceMs) {
    return ClockJump{ClockJump::Kind::kSetForward, previous->wallMs + passed, reading.wallMs};
  }
  return std::nullopt;
}

}  // namespace quorvelle
