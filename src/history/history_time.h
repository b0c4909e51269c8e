// The times of the History log. It writes one form, UTC to the millisecond
// ("2026-12-17T06:50:00.123Z"), so that its texts sort as the times do; it
// reads any RFC 3339 time in UTC, as a hand-edited line or another tool's
// may hold it, and keeps it in that one form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvelle {

// `text` in the log's form: RFC 3339 with "T" or "t" (or a space) between
// date and time, any number of fraction digits (cut to milliseconds, none
// meaning .000), and "Z", "z", "+00:00" or "-00:00" for UTC. Nothing for
// anything else, another offset included.
std::optional<std::string> history_time(std::string_view text);

}  // namespace quorvelle
