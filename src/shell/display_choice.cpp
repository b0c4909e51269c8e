#include "shell/display_choice.h"

namespace quorvelle::shell {

Result<std::optional<DisplayPath>> read_forced_backend(const char* value) {
  const std::string_view text = value != nullptr ? value : "";
  if (text.empty()) return std::optional<DisplayPath>{};
  if (text == "x11") return std::optional<DisplayPath>{DisplayPath::kX11};
  if (text == "wayland") return std::optional<DisplayPath>{DisplayPath::kPlainWayland};
  return Failure{std::string(kBackendVariable) + " must be x11 or wayland, not \"" +
                     std::string(text) + "\"; choosing by the session",
                 ""};
}

DisplayPath choose_display_path(const std::optional<DisplayPath>& forced,
                                const DisplayOffer& offer) {
  if (forced == DisplayPath::kX11) return DisplayPath::kX11;
  if (forced) return offer.layer_shell ? DisplayPath::kLayerShell : DisplayPath::kPlainWayland;
  if (offer.wayland && offer.layer_shell) return DisplayPath::kLayerShell;
  // XWayland (or a plain X server) can at least ask the window manager to
  // keep the window above.
  if (offer.x11) return DisplayPath::kX11;
  if (offer.wayland) return DisplayPath::kPlainWayland;
  // No display at all: X11's error is the one people know.
  return DisplayPath::kX11;
}

const char* gdk_backends_for(DisplayPath path) {
  return path == DisplayPath::kX11 ? "x11" : "wayland";
}

}  // namespace quorvelle::shell
