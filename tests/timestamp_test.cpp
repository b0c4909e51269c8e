/*
 * Checks two conversions of a system clock time: to ISO 8601 text with a UTC offset, and to whole
 * milliseconds since 1970.
 */
#include "state/timestamp.h"

#include <gtest/gtest.h>

namespace quorvelle {
namespace {

using namespace std::chrono;

TEST(HostTimestamp, UsesTheFewestExactFractionDigits) {
  const sys_days day = 2024y / May / 1d;
  struct Case {
    nanoseconds offset;
    const char* text;
  };
  // Fractions come in groups of three digits, or not at all: 1000 microseconds is .001, while 120
  // nanoseconds needs all nine digits and keeps its last zero.
  const Case cases[] = {
      {hours(23) + minutes(59) + seconds(59), "2024-05-01T23:59:59+00:00"},
      {milliseconds(500), "2024-05-01T00:00:00.500+00:00"},
      {microseconds(123456), "2024-05-01T00:00:00.123456+00:00"},
      {microseconds(1000), "2024-05-01T00:00:00.001+00:00"},
      {nanoseconds(7), "2024-05-01T00:00:00.000000007+00:00"},
      {nanoseconds(120), "2024-05-01T00:00:00.000000120+00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host_timestamp(system_clock::time_point(
                  duration_cast<system_clock::duration>(day.time_since_epoch() + c.offset))),
              c.text);
  }
}

TEST(UnixMillis, RoundsDown) {
  const auto time = system_clock::time_point(duration_cast<system_clock::duration>(
      sys_days(1970y / January / 2d).time_since_epoch() + microseconds(1999)));
  // One day is 86'400'000 ms, and 1.999 ms more rounds down to 1. Before 1970 down means away from
  // zero, so -1 microsecond gives -1, where plain integer division would give 0.
  EXPECT_EQ(unix_millis(time), 86'400'001);
  EXPECT_EQ(unix_millis(system_clock::time_point(-microseconds(1))), -1);
}

}  // namespace
}  // namespace quorvelle
