#include "host/time/time_away.h"

namespace quorvelle {

Json away_event(shell::AwayCause cause, bool began, std::int64_t at_ms) {
  return Json{{"cause", std::string(away_cause_name(cause))}, {"began", began}, {"at", at_ms}};
}

Json clock_step_event(std::int64_t from_ms, std::int64_t until_ms) {
  return Json{{"cause", std::string(away_cause_name(AwayCause::kClock))},
              {"from", from_ms},
              {"until", until_ms}};
}

void TimeAway::changed(const shell::AwayChange& change) {
  {
    std::lock_guard lock(mutex_);
    const bool going_on = ongoing_.contains(change.cause);
    if (going_on == change.began) return;
    if (change.began) {
      ongoing_[change.cause] = change.atMs;
    } else {
      ongoing_.erase(change.cause);
    }
    // A sleep told by the desktop: the clocks start afresh after it, so
    // that it isn't read from them a second time.
    if (change.cause == shell::AwayCause::kSleep) jumps_.restart();
  }
  emit_(away_event(change.cause, change.began, change.atMs));
}

void TimeAway::clocks_read(const ClockReading& reading) {
  std::optional<ClockJump> jump;
  {
    std::lock_guard lock(mutex_);
    // While the desktop says the machine sleeps, the clocks say nothing new.
    if (ongoing_.contains(shell::AwayCause::kSleep)) return;
    jump = jumps_.next(reading);
  }
  if (!jump) return;
  if (jump->kind == ClockJump::Kind::kSetForward) {
    emit_(clock_step_event(jump->fromMs, jump->untilMs));
  } else {
    emit_(away_event(shell::AwayCause::kSleep, true, jump->fromMs));
    emit_(away_event(shell::AwayCause::kSleep, false, jump->untilMs));
  }
}

Json TimeAway::current() const {
  std::lock_guard lock(mutex_);
  Json current = Json::array();
  for (const auto& [cause, at] : ongoing_)
    current.push_back({{"cause", std::string(away_cause_name(cause))}, {"at", at}});
  return current;
}

}  // namespace quorvelle
