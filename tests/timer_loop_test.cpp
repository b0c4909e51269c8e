/*
 * Runs the timer loop on a real one-thread pool against a fake shell that records each emitted
 * event with its time, then checks timing, catching up, holding back and failure. TickPace is also
 * tested alone with made-up times, and the startup hook is run to show that it prints its lines
 * and starts the loop. Tests that start a loop wait for events first, then stop and join the pool
 * before they go out of scope. The time bounds are loose because the clocks are real.
 */
#include "host/time/timer_loop.h"

#include <gtest/gtest.h>

#include <asio/thread_pool.hpp>
#include <atomic>
#include <optional>

#include "fake_shell.h"
#include "host/app/startup.h"
#include "state/timestamp.h"

namespace quorvelle {
namespace {

using namespace std::chrono_literals;
using testing::FakeShell;

TEST(TimerLoop, FirstTickIsImmediateAndCarriesTheUtcTimeInMilliseconds) {
  FakeShell app;
  asio::thread_pool pool(1);
  const auto started = std::chrono::steady_clock::now();
  // Taken before the loop starts, so the first tick's payload can't be smaller.
  const std::int64_t before = unix_millis(std::chrono::system_clock::now());
  start_timer_loop(pool.get_executor(), app);
  const auto events = app.wait_for_events(2);
  // The loop keeps scheduling itself, so join() alone would wait for work that doesn't end; stop()
  // has to come first. The shell is declared before the pool and so outlives its thread.
  pool.stop();
  pool.join();

  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0].event, "timer-tick");
  EXPECT_LT(events[0].at - started, 500ms);
  ASSERT_TRUE(events[0].payload.is_number_integer());
  EXPECT_GE(events[0].payload.get<std::int64_t>(), before);
  const auto step = events[1].payload.get<std::int64_t>() - events[0].payload.get<std::int64_t>();
  EXPECT_NEAR(step, 1000, 200);
}

// The first emit blocks for three periods: the overdue ticks then fire back
// to back, and the schedule stays anchored to the first tick. The bounds
// leave most of a period for a loaded machine.
TEST(TimerLoop, OverdueTicksCatchUpBackToBack) {
  // With a 200 ms period, ticks 1, 2 and 3 fall due at 200, 400 and 600 ms, while the first emit
  // still blocks until 600.
  FakeShell app;
  app.emit_delay = 600ms;
  asio::thread_pool pool(1);
  start_timer_loop(pool.get_executor(), app, 200ms);
  const auto events = app.wait_for_events(8);
  pool.stop();
  pool.join();

  ASSERT_GE(events.size(), 8u);
  EXPECT_LT(events[3].at - events[1].at, 150ms);  // ticks 1 to 3 were overdue
  // Tick n is due n periods after the first, whatever happened in between
  // (the first may itself have been sent a few milliseconds after its time).
  EXPECT_GE(events[7].at - events[0].at, 1350ms);
  // Tick 7 is due at 7 * 200 = 1400 ms. A schedule restarted after the 600 ms block would put it
  // at about 2000, past this bound.
  EXPECT_LT(events[7].at - events[0].at, 1750ms);
}

TEST(TickPace, HoldsBackTicksUntilAMomentAtMostAMinuteAheadAndNeverWhileFollowed) {
  const std::int64_t now = 1'000'000;
  struct Case {
    const char* what;
    std::optional<std::int64_t> until;
    bool followed;
    std::int64_t at;
    bool held;
  };
  // The cap counts from the moment of asking: a request for an hour ahead still holds one
  // millisecond before kTickPaceMostMs and lets go exactly at it. The end of a hold is exclusive,
  // so a tick at the very moment is sent.
  const Case cases[] = {
      {"before the moment", now + 30'000, false, now + 29'999, true},
      {"at the moment", now + 30'000, false, now + 30'000, false},
      {"asked too far: a minute at most", now + 3'600'000, false, now + kTickPaceMostMs, false},
      {"within that minute", now + 3'600'000, false, now + kTickPaceMostMs - 1, true},
      {"each second again", std::nullopt, false, now + 1, false},
      {"a panel follows", now + 30'000, true, now + 1, false},
  };
  for (const Case& c : cases) {
    TickPace pace;
    pace.hold_until(c.until, now);
    pace.set_followed(c.followed);
    EXPECT_EQ(pace.holds(c.at), c.held) << c.what;
  }
}

TEST(TimerLoop, HeldTicksAreNotSentButTheClocksAreStillRead) {
  FakeShell app;
  TickPace pace;
  // A 600 ms hold over a 200 ms period covers the ticks at about 0, 200 and 400 ms, which is why
  // at least three clock reads are expected by the first event.
  pace.hold_until(unix_millis(std::chrono::system_clock::now()) + 600,
                  unix_millis(std::chrono::system_clock::now()));
  // Atomic because the callback runs on the pool's thread while the test owns the counter.
  std::atomic<int> reads{0};
  asio::thread_pool pool(1);
  const auto started = std::chrono::steady_clock::now();
  start_timer_loop(
      pool.get_executor(), app, 200ms, [&reads] { ++reads; }, &pace);
  const auto events = app.wait_for_events(1);
  pool.stop();
  pool.join();

  ASSERT_GE(events.size(), 1u);
  EXPECT_GE(events[0].at - started, 550ms);
  EXPECT_GE(reads.load(), 3);
}

TEST(TimerLoop, AFailedEmitIsLoggedAndTheLoopGoesOn) {
  FakeShell app;
  // The fake still records an emit that fails, so three events mean the loop went on after the
  // first failure.
  app.fail_emits = true;
  asio::thread_pool pool(1);
  ::testing::internal::CaptureStderr();
  start_timer_loop(pool.get_executor(), app, 20ms);
  EXPECT_GE(app.wait_for_events(3).size(), 3u);
  pool.stop();
  pool.join();
  // Read only after join(), when the pool's thread can no longer write. Later ticks may have
  // failed too, so just the start of the text is compared.
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.starts_with("Failed to emit timer tick: the event loop has ended\n")) << err;
}

// One run of the hook: which parts of the shell are there or fail, and the exact text expected on
// each stream.
struct StartupCase {
  const char* name;
  bool has_main;
  bool constraints_fail;
  const char* out;
  const char* err;
};

TEST(StartupHook, RunsItsStepsInOrderAndAlwaysStartsTheTimer) {
  const std::vector<StartupCase> cases = {
      {"main window", true, false,
       "Window constraints removed - window can be resized freely\n"
       "Window initialized with pure transparency (no vibrancy material)\n"
       "Quorvelle host back end initialised\n",
       ""},
      {"no main window", false, false, "Quorvelle host back end initialised\n", ""},
      {"constraints fail", true, true,
       "Window initialized with pure transparency (no vibrancy material)\n"
       "Quorvelle host back end initialised\n",
       "Failed to apply initial window constraints: Failed to remove max size constraint: "
       "event loop closed\n"},
  };
  for (const StartupCase& c : cases) {
    FakeShell app;
    app.has_main = c.has_main;
    if (c.constraints_fail) app.window.failing = "remove_max_size";
    asio::thread_pool pool(1);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    run_startup_hook(app, pool.get_executor());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.out) << c.name;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err) << c.name;
    // Holds for each row, so neither a missing main window nor failed constraints may keep the
    // timer from starting.
    EXPECT_GE(app.wait_for_events(1).size(), 1u) << c.name;
    pool.stop();
    pool.join();
  }
}

}  // namespace
}  // namespace quorvelle
