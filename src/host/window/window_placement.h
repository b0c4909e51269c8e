// Opening the window where it was last closed.
#pragma once

#include <optional>
#include <vector>

#include "app_config.h"
#include "result.h"
#include "settings/settings.h"
#include "shell/shell.h"

namespace quorvelle {

// What to remember of the window as the program ends: nothing while it is
// minimised, hidden or the small corner card (below the configured minimum
// size); while maximised, the size and place from before with the flag set.
std::optional<WindowPlacement> placement_to_remember(const shell::WindowState& state,
                                                     const WindowConfig& config,
                                                     const std::optional<WindowPlacement>& before);

// Whether the whole window would lie on one of the monitors (monitor
// geometry in physical pixels, the placement in logical units).
bool placement_fits(const WindowPlacement& placement, const std::vector<shell::Monitor>& monitors);

// Puts the window where the placement says.
Status restore_placement(shell::Window& window, const WindowPlacement& placement);

}  // namespace quorvelle
