// Clock readings in the forms the host writes and sends.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quorvelle {

// RFC 3339 in UTC with the offset "+00:00" and the fewest fraction digits
// (none, 3, 6 or 9) that represent the sub-second part exactly, e.g.
// "2024-05-01T12:00:00.500+00:00" or "2024-05-01T12:00:00+00:00".
std::string host_timestamp(std::chrono::system_clock::time_point time);

// Whole milliseconds since the Unix epoch, rounded down.
std::int64_t unix_millis(std::chrono::system_clock::time_point time);

// UTC to the millisecond, one width, so that the texts sort as the times
// do: "2026-12-17T06:50:00.123Z" (the history log's times).
std::string utc_millis_text(std::chrono::system_clock::time_point time);

// UTC to the second, safe in any file name: "20261217T031500Z".
std::string compact_utc_text(std::chrono::system_clock::time_point time);

}  // namespace quorvelle
