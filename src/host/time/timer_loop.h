// The once-a-second clock event that drives the page's countdown.
#pragma once

#include <asio/any_io_executor.hpp>
#include <chrono>
#include <functional>

#include "contract.h"
#include "host/time/tick_pace.h"
#include "shell/shell.h"

namespace quorvelle {

// Starts, detached on `executor`, an endless fixed-rate schedule: the first
// tick at once, then one every `period` counted from the first, overdue ticks
// firing back to back. Each tick emits "timer-tick" to all windows with the
// UTC time in whole milliseconds (a failed emit is logged and the loop goes
// on), unless `pace` holds it back, then calls `also` if given. Nothing
// stops it but the end of the executor. `period` is one second in the
// program; tests shorten it.
void start_timer_loop(const asio::any_io_executor& executor, shell::Shell& app,
                      std::chrono::steady_clock::duration period = std::chrono::seconds(1),
                      std::function<void()> also = {}, const TickPace* pace = nullptr);

}  // namespace quorvelle
