/*
 * Lifts the main window's size limit, if that window exists, and then starts the one-second tick;
 * a failure with the window is logged and doesn't keep the ticks from starting.
 */
#include "host/startup.h"

#include "host/timer_loop.h"
#include "host/window_commands.h"
#include "log.h"

namespace quorvelle {

void run_startup_hook(shell::Shell& app, const asio::any_io_executor& executor) {
  if (shell::Window* main_window = app.find_window("main")) {
    if (Status constrained = apply_window_constraints(*main_window); !constrained) {
      log_error("Failed to apply initial window constraints: " + constrained.failure().text);
    }
    log_info("Window initialized with pure transparency (no vibrancy material)");
  }
  start_timer_loop(executor, app);
  log_info("Quorvelle host back end initialised");
}

}  // namespace quorvelle
