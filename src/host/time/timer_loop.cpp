#include "host/time/timer_loop.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "log.h"
#include "state/timestamp.h"

namespace quorvelle {
namespace {

asio::awaitable<void> tick_forever(shell::Shell& app, std::chrono::steady_clock::duration period,
                                   std::function<void()> also, const TickPace* pace) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  // Due times step from the first tick, not from the previous send, so a
  // late wake-up doesn't shift the schedule; a due time already past
  // completes at once, which is how overdue ticks catch up.
  auto due = std::chrono::steady_clock::now();
  for (;;) {
    timer.expires_at(due);
    co_await timer.async_wait(asio::use_awaitable);
    const std::int64_t now_ms = unix_millis(std::chrono::system_clock::now());
    if (pace == nullptr || !pace->holds(now_ms)) {
      const Json payload = now_ms;
      if (Status sent = app.emit(kTimerTickEvent, payload); !sent) {
        log_error("Failed to emit timer tick: " + sent.failure().text);
      }
    }
    if (also) also();
    due += period;
  }
}

}  // namespace

void start_timer_loop(const asio::any_io_executor& executor, shell::Shell& app,
                      std::chrono::steady_clock::duration period, std::function<void()> also,
                      const TickPace* pace) {
  asio::co_spawn(executor, tick_forever(app, period, std::move(also), pace), asio::detached);
}

}  // namespace quorvelle
