/*
 * Lists the compositor's globals over a short-lived connection of its own, and has the registry
 * callback set a flag in the caller when layer shell is among them.
 */
#include "shell/wayland/layer_shell_probe.h"

#include <wayland-client.h>

#include <cstring>

namespace quorvelle::shell::wayland {
namespace {

void on_global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0) *static_cast<bool*>(data) = true;
}

// Needed though empty: libwayland aborts on an event whose handler is null.
void on_global_remove(void*, wl_registry*, uint32_t) {}

}  // namespace

bool compositor_offers_layer_shell() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return false;
  bool offered = false;
  static const wl_registry_listener listener{on_global, on_global_remove};
  wl_registry* registry = wl_display_get_registry(display);
  // The callback writes to `offered` during the round trip below.
  wl_registry_add_listener(registry, &listener, &offered);
  // One round trip: the compositor lists its globals in answer to the registry.
  if (wl_display_roundtrip(display) < 0) offered = false;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return offered;
}

}  // namespace quorvelle::shell::wayland
