// Why the user was away, as the host tells the page and History keeps it:
// the machine asleep, the screen locked, no input at the desktop, or the
// clock set forward (which the host notices itself; the desktop never
// reports it).
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace quorvelle {

enum class AwayCause { kSleep, kLock, kIdle, kClock };

inline constexpr std::array<std::pair<AwayCause, std::string_view>, 4> kAwayCauseNames{{
    {AwayCause::kSleep, "sleep"},
    {AwayCause::kLock, "lock"},
    {AwayCause::kIdle, "idle"},
    {AwayCause::kClock, "clock"},
}};

// "sleep", "lock", "idle", "clock".
constexpr std::string_view away_cause_name(AwayCause cause) {
  for (const auto& [value, name] : kAwayCauseNames)
    if (value == cause) return name;
  return "";
}

// The cause named `name`, or nothing.
constexpr std::optional<AwayCause> away_cause_named(std::string_view name) {
  for (const auto& [value, known] : kAwayCauseNames)
    if (known == name) return value;
  return std::nullopt;
}

}  // namespace quorvelle
