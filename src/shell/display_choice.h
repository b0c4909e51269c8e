// Which display path the program takes: a layer surface on Wayland where the
// compositor offers one (the only way a Wayland client keeps a window above
// the others), X11 (a plain X server or XWayland) where it doesn't, and a
// plain Wayland window, which can't stay on top, where nothing else is left.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "i18n/translations.h"
#include "result.h"

namespace quorvelle::shell {

enum class DisplayPath { kLayerShell, kX11, kPlainWayland };

// What the session offers, read before any display is opened.
struct DisplayOffer {
  bool wayland = false;      // WAYLAND_DISPLAY names a compositor
  bool x11 = false;          // DISPLAY names an X server (XWayland, say)
  bool layer_shell = false;  // the compositor offers zwlr_layer_shell_v1
};

// The environment variable that forces a path: "x11" or "wayland".
inline constexpr std::string_view kBackendVariable = "QUORVELLE_BACKEND";

// A forced path from that variable's value: nullopt for unset or empty,
// a failure for anything but "x11" or "wayland".
Result<std::optional<DisplayPath>> read_forced_backend(const char* value);

// The path to take. A forced "wayland" still uses the layer surface where
// there is one; a forced "x11" is taken even where no X display is named
// (GTK then says it can't open one).
DisplayPath choose_display_path(const std::optional<DisplayPath>& forced,
                                const DisplayOffer& offer);

// The GDK backend list for a path: "wayland" or "x11".
const char* gdk_backends_for(DisplayPath path);

// Printed once on stderr, and said in the window, on the plain path.
inline constexpr const char* kCannotKeepOnTop =
    N_("This desktop doesn't let programs keep a window on top of others, so Quorvelle's window "
       "can be covered.");

}  // namespace quorvelle::shell
