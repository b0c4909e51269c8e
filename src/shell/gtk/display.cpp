/*
 * Combines the forced backend with the displays the environment names and leaves the decision to
 * choose_display_path(). A forced value that can't be read is reported on stderr and then treated
 * as unset.
 */
#include "shell/gtk/display.h"

#include <glib.h>

#include <optional>
#include <string>

#include "shell/wayland/layer_shell_probe.h"

namespace quorvelle::shell::gtk {
namespace {

bool names_display(const char* variable) {
  const char* value = g_getenv(variable);
  return value != nullptr && *value != 0;
}

}  // namespace

// The session's offer, asked of the compositor only where it matters.
DisplayPath choose_display() {
  Result<std::optional<DisplayPath>> forced =
      read_forced_backend(g_getenv(std::string(kBackendVariable).c_str()));
  if (!forced) g_printerr("%s\n", forced.failure().text.c_str());
  const std::optional<DisplayPath> asked = forced ? forced.value() : std::nullopt;
  DisplayOffer offer;
  offer.wayland = names_display("WAYLAND_DISPLAY");
  offer.x11 = names_display("DISPLAY");
  // A forced wayland probes even with WAYLAND_DISPLAY unset; a forced x11 doesn't, and layer_shell
  // stays false. With nothing forced and only DISPLAY set, the probe is skipped too and X11 is
  // chosen.
  if (asked != DisplayPath::kX11 && (offer.wayland || asked)) {
    offer.layer_shell = wayland::compositor_offers_layer_shell();
  }
  return choose_display_path(asked, offer);
}

}  // namespace quorvelle::shell::gtk
