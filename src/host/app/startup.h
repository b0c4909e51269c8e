// What the host does once the main window exists, before any page call.
#pragma once

#include <asio/any_io_executor.hpp>

#include <optional>

#include "host/time/tick_pace.h"
#include "host/time/time_away.h"
#include "settings/settings.h"
#include "shell/shell.h"

namespace quorvelle {

// On the main thread: applies the constraints to the window labelled "main"
// (a failure is logged and start-up goes on) and writes the transparency
// line, both skipped when there is no such window; puts the window at
// `placement` when one is given and it fits a connected monitor (else it
// stays centred); starts the timer loop on `executor`, reading the clocks
// into `time_away` (when given) on each tick and sending the page only the
// ticks `pace` (when given) lets through; writes the start-up notice.
// Never fails.
void run_startup_hook(shell::Shell& app, const asio::any_io_executor& executor,
                      const std::optional<WindowPlacement>& placement = std::nullopt,
                      TimeAway* time_away = nullptr, const TickPace* pace = nullptr);

}  // namespace quorvelle
