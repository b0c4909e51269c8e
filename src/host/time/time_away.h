// Time the user was away, as the host learns it: from the desktop (sleep,
// screen lock, idle) through the shell, and from the clocks on each tick.
// Each change goes to the page as an "away" event; the page decides what
// it means for the countdown.
#pragma once

#include <functional>
#include <map>
#include <mutex>

#include "host/time/clock_jumps.h"
#include "shell/shell.h"
#include "state/strict_json.h"

namespace quorvelle {

// The page's event: {"cause": "sleep"|"lock"|"idle", "began": bool, "at": ms}
// or {"cause": "clock", "from": ms, "until": ms}.
Json away_event(shell::AwayCause cause, bool began, std::int64_t at_ms);
Json clock_step_event(std::int64_t from_ms, std::int64_t until_ms);

// Thread-safe: the shell calls from the main thread, the timer loop from
// its own.
class TimeAway {
 public:
  using Emit = std::function<void(const Json& payload)>;
  explicit TimeAway(Emit emit) : emit_(std::move(emit)) {}

  // The desktop says a cause began or ended; told to the page once per change.
  void changed(const shell::AwayChange& change);

  // Once a tick: a clock set forward, and a sleep nobody told of (no
  // logind, or its signal missed; a sleep it told of is never read here).
  void clocks_read(const ClockReading& reading);

  // The causes going on now, each with when it began: [{"cause", "at"}].
  Json current() const;

 private:
  Emit emit_;
  mutable std::mutex mutex_;
  std::map<shell::AwayCause, std::int64_t> ongoing_;
  ClockJumps jumps_;
};

}  // namespace quorvelle
