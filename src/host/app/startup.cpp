/*
 * Readies the main window once it exists, then starts the one-second timer loop. Window failures
 * don't stop the rest, so the loop starts even with no main window.
 */
#include "host/app/startup.h"

#include "host/time/timer_loop.h"
#include "host/window/window_commands.h"
#include "host/window/window_placement.h"
#include "log.h"

namespace quorvelle {

void run_startup_hook(shell::Shell& app, const asio::any_io_executor& executor,
                      const std::optional<WindowPlacement>& placement, TimeAway* time_away,
                      const TickPace* pace) {
  if (shell::Window* main_window = app.find_window("main")) {
    if (Status constrained = apply_window_constraints(*main_window); !constrained) {
      log_error("Failed to apply initial window constraints: " + constrained.failure().text);
    }
    log_info("Window initialized with pure transparency (no vibrancy material)");
    if (placement) {
      Result<std::vector<shell::Monitor>> monitors = main_window->available_monitors();
      // Both a failed monitor listing and a placement that fits no monitor leave the window where
      // it is, without a log line.
      if (monitors && placement_fits(*placement, monitors.value())) {
        if (Status restored = restore_placement(*main_window, *placement); !restored) {
          log_error("Failed to restore the window's placement: " + restored.failure().text);
        }
      }
    }
  }
  // Stays empty when there is no `time_away`. The lambda keeps the raw pointer, so the object must
  // outlive the timer loop.
  std::function<void()> read_clocks_into;
  if (time_away != nullptr)
    read_clocks_into = [time_away] { time_away->clocks_read(read_clocks()); };
  start_timer_loop(executor, app, std::chrono::seconds(1), std::move(read_clocks_into), pace);
  log_info("Quorvelle host back end initialised");
}

}  // namespace quorvelle
