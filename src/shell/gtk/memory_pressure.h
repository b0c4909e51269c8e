// How much memory the page's web process may keep before it gives back
// what its caches and heaps hold.
#pragma once

#include <webkit2/webkit2.h>

namespace quorvelle::shell::gtk {

// The page's limit: 80 MiB, looked at every 30 s, released above half of
// it (more above three quarters), never ended for going over it. Free it
// with webkit_memory_pressure_settings_free.
WebKitMemoryPressureSettings* memory_pressure_settings();

}  // namespace quorvelle::shell::gtk
