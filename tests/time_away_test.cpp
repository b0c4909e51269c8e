/*
 * Checks how time away from the computer is worked out, from clock readings and from announced
 * changes. ClockJumps compares each reading of the wall, monotonic and boot-time clocks with the
 * one before it and names a sleep or a forward clock step. TimeAway takes both those readings and
 * direct changes, and passes what is new to a callback as JSON, which the fixture collects in
 * order. Both keep state between calls, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/time/time_away.h"

namespace quorvelle {
namespace {

using shell::AwayCause;
using shell::AwayChange;

// Readings one second apart unless a case says otherwise.
ClockReading at(std::int64_t wall, std::int64_t monotonic, std::int64_t boottime) {
  return {wall, monotonic, boottime};
}

TEST(ClockJumps, SleepAndClockStepsAreToldApart) {
  struct Case {
    const char* name;
    ClockReading next;
    std::optional<ClockJump> jump;
  };
  const ClockReading first = at(1'000'000, 50'000, 60'000);
  // A sleep shows as boot time running ahead of monotonic time: 1'201'000 against 1'000 is
  // 1'200'000 ms asleep. The start is the new wall time less that gap, so the last case starts at
  // 7'800'000 even though the clock was also set.
  const Case cases[] = {
      {"a second later", at(1'001'000, 51'000, 61'000), std::nullopt},
      {"a late tick", at(1'002'500, 52'500, 62'500), std::nullopt},
      {"twenty minutes asleep", at(2'201'000, 51'000, 1'261'000),
       ClockJump{ClockJump::Kind::kSlept, 1'001'000, 2'201'000}},
      {"an hour set forward", at(4'601'000, 51'000, 61'000),
       ClockJump{ClockJump::Kind::kSetForward, 1'001'000, 4'601'000}},
      {"set back", at(-2'599'000, 51'000, 61'000), std::nullopt},
      {"asleep, then set on waking", at(9'000'000, 51'000, 1'261'000),
       ClockJump{ClockJump::Kind::kSlept, 9'000'000 - 1'200'000, 9'000'000}},
  };
  for (const Case& c : cases) {
    ClockJumps jumps;
    // The first reading has nothing to be compared with, so it can't report a jump.
    EXPECT_FALSE(jumps.next(first));
    const std::optional<ClockJump> jump = jumps.next(c.next);
    ASSERT_EQ(jump.has_value(), c.jump.has_value()) << c.name;
    if (!jump) continue;
    EXPECT_EQ(jump->kind, c.jump->kind) << c.name;
    EXPECT_EQ(jump->fromMs, c.jump->fromMs) << c.name;
    EXPECT_EQ(jump->untilMs, c.jump->untilMs) << c.name;
  }
}

class TimeAwayTest : public ::testing::Test {
 protected:
  // Declared before away_, whose callback writes to it, so it is built first and destroyed last.
  std::vector<Json> sent_;
  TimeAway away_{[this](const Json& payload) { sent_.push_back(payload); }};
};

TEST_F(TimeAwayTest, EachChangeIsToldOnceAndWhatGoesOnCanBeAsked) {
  away_.changed(AwayChange{AwayCause::kLock, true, 1000});
  // The lock is already under way, so this sends nothing and current() keeps the earlier time,
  // 1000.
  away_.changed(AwayChange{AwayCause::kLock, true, 1500});  // the other source agrees
  away_.changed(AwayChange{AwayCause::kIdle, true, 400});
  EXPECT_EQ(away_.current(),
            Json::parse(R"([{"cause":"lock","at":1000},{"cause":"idle","at":400}])"));
  away_.changed(AwayChange{AwayCause::kLock, false, 9000});
  // No sleep is under way, so its end is dropped and sent_ stays at three entries.
  away_.changed(AwayChange{AwayCause::kSleep, false, 9500});  // a wake never announced
  EXPECT_EQ(sent_, (std::vector<Json>{
                       Json::parse(R"({"cause":"lock","began":true,"at":1000})"),
                       Json::parse(R"({"cause":"idle","began":true,"at":400})"),
                       Json::parse(R"({"cause":"lock","began":false,"at":9000})"),
                   }));
}

TEST_F(TimeAwayTest, ASleepNobodyToldOfIsReadFromTheClocksOnce) {
  away_.clocks_read(at(1'000'000, 50'000, 60'000));
  // Boot time gained 1'200'000 and monotonic time 1'000, so the sleep lasted 1'199'000 ms and
  // began at 2'200'000 - 1'199'000 = 1'001'000.
  away_.clocks_read(at(2'200'000, 51'000, 1'260'000));
  away_.clocks_read(at(2'201'000, 52'000, 1'261'000));
  EXPECT_EQ(sent_, (std::vector<Json>{
                       Json::parse(R"({"cause":"sleep","began":true,"at":1001000})"),
                       Json::parse(R"({"cause":"sleep","began":false,"at":2200000})"),
                   }));
}

TEST_F(TimeAwayTest, ASleepLogindToldOfIsNotReadAgainAndAClockStepIsOffered) {
  away_.clocks_read(at(1'000'000, 50'000, 60'000));
  away_.changed(AwayChange{AwayCause::kSleep, true, 1'000'500});
  away_.clocks_read(at(2'200'000, 51'000, 1'260'000));  // the first tick after waking
  away_.changed(AwayChange{AwayCause::kSleep, false, 2'200'100});
  away_.clocks_read(at(2'201'000, 52'000, 1'261'000));
  // The wall clock moved 3'601'000 while the other two moved 1'000, so the step is 3'600'000 and
  // starts at 5'802'000 - 3'600'000 = 2'202'000.
  away_.clocks_read(at(5'802'000, 53'000, 1'262'000));  // set forward an hour
  // The first two entries are the announced sleep's start and end; a second report read from the
  // clocks would make the count larger.
  ASSERT_EQ(sent_.size(), 3u);
  EXPECT_EQ(sent_[2], Json::parse(R"({"cause":"clock","from":2202000,"until":5802000})"));
}

}  // namespace
}  // namespace quorvelle
