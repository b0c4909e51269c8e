/*
 * Holds ticks back until a capped moment, unless the status is followed; a stored moment of 0
 * holds nothing back.
 */
#include "host/time/tick_pace.h"

#include <algorithm>

#include "contract.h"

namespace quorvelle {

void TickPace::hold_until(std::optional<std::int64_t> until_ms, std::int64_t now_ms) {
  untilMs_ = until_ms ? std::min<std::int64_t>(*until_ms, now_ms + kTickPaceMostMs) : 0;
}

void TickPace::set_followed(bool followed) { followed_ = followed; }

bool TickPace::holds(std::int64_t now_ms) const { return !followed_ && now_ms < untilMs_; }

}  // namespace quorvelle
