// Asks the Wayland compositor, before GTK opens any display, whether it
// offers the layer-shell protocol.
#pragma once

namespace quorvelle::shell::wayland {

// False when WAYLAND_DISPLAY names no compositor that answers, or when the
// compositor doesn't list zwlr_layer_shell_v1 among its globals.
bool compositor_offers_layer_shell();

}  // namespace quorvelle::shell::wayland
