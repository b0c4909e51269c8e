/*
 * Formats clock readings as UTC text, or as a count of milliseconds, without touching the local
 * time zone. Two of the functions do their own rounding so that times before 1970 still yield a
 * positive fraction, while the others leave it to the chrono and C libraries.
 */
#include "state/timestamp.h"

#include <cstdio>
#include <ctime>

namespace quorvelle {

std::string host_timestamp(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto since_epoch = duration_cast<nanoseconds>(time.time_since_epoch());
  // Rounding down, not toward zero, keeps the time of day from going negative: one second before
  // the epoch is day -1 at 23:59:59.
  const auto day = floor<days>(since_epoch);
  const year_month_day date{sys_days{day}};
  const hh_mm_ss clock{since_epoch - day};
  const long long nanos = clock.subseconds().count();

  char text[48];
  int length = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld",
                             static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                             static_cast<unsigned>(date.day()),
                             static_cast<long long>(clock.hours().count()),
                             static_cast<long long>(clock.minutes().count()),
                             static_cast<long long>(clock.seconds().count()));
  // The coarsest unit that divides the fraction exactly wins: 500,000,000 ns gives ".500",
  // 1,500,000 ns gives ".001500", and zero adds nothing.
  if (nanos % 1'000'000 == 0 && nanos != 0) {
    length += std::snprintf(text + length, sizeof text - length, ".%03lld", nanos / 1'000'000);
  } else if (nanos % 1'000 == 0 && nanos != 0) {
    length += std::snprintf(text + length, sizeof text - length, ".%06lld", nanos / 1'000);
  } else if (nanos != 0) {
    length += std::snprintf(text + length, sizeof text - length, ".%09lld", nanos);
  }
  return std::string(text, length) + "+00:00";
}

std::int64_t unix_millis(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  return floor<milliseconds>(time.time_since_epoch()).count();
}

std::string utc_millis_text(std::chrono::system_clock::time_point time) {
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  long fraction = static_cast<long>(millis % 1000);
  // Division truncates toward zero, so -1 ms arrives as second 0 and fraction -1. Borrowing a
  // second makes it second -1 and fraction 999, printed as 23:59:59.999 on the last day of 1969.
  if (fraction < 0) {
    fraction += 1000;
    seconds -= 1;
  }
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, fraction);
  return text;
}

std::string compact_utc_text(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm parts{};
  // The result goes into a local struct, so concurrent calls share no buffer.
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

}  // namespace quorvelle
