#include "shell/gtk/memory_pressure.h"

namespace quorvelle::shell::gtk {

// WebKit gives back what its caches and heaps keep only under memory
// pressure, which a machine with memory to spare never reaches: at rest the
// page's process rose by some 6 MiB an hour between the allocator's own
// returns. Told of a small limit, it looks every 30 s and releases what it
// can while it is above half of it (more above three quarters); it is never
// ended for going over it.
WebKitMemoryPressureSettings* memory_pressure_settings() {
  constexpr guint kLimitMiB = 80;
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, kLimitMiB);
  // WebKit takes a threshold only while conservative < strict < kill (0:
  // none) holds at each step, and its default strict threshold is lower
  // than the conservative one wanted here: strict first.
  webkit_memory_pressure_settings_set_kill_threshold(settings, 0);
  webkit_memory_pressure_settings_set_strict_threshold(settings, 0.75);
  webkit_memory_pressure_settings_set_conservative_threshold(settings, 0.5);
  webkit_memory_pressure_settings_set_poll_interval(settings, 30);
  return settings;
}

}  // namespace quorvelle::shell::gtk
