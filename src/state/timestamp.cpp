#include "state/timestamp.h"

#include <cstdio>

namespace quorvelle {

std::string host_timestamp(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto since_epoch = duration_cast<nanoseconds>(time.time_since_epoch());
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

}  // namespace quorvelle
