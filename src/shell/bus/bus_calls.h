// Small helpers shared by the desktop services' watchers: their calls are
// asynchronous, cancelled when the watcher goes, and date what they hear by
// the wall clock.
#pragma once

#include <gio/gio.h>

#include <cstdint>

namespace quorvelle::shell::bus {

// Wall-clock milliseconds since the epoch.
inline std::int64_t now_ms() { return g_get_real_time() / 1000; }

// Finishes an asynchronous call: its reply, or nullptr when it failed (the
// error dropped) or was cancelled; then `*gone` is set, and the watcher that
// made the call may no longer exist.
inline GVariant* finish_call(GObject* source, GAsyncResult* result, bool* gone) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  *gone = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error != nullptr) g_error_free(error);
  return reply;
}

// Finishes g_bus_get: the bus, or nullptr when there is none or the watcher
// went (then `*gone` is set).
inline GDBusConnection* finish_bus_get(GAsyncResult* result, bool* gone) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  *gone = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error != nullptr) g_error_free(error);
  return bus;
}

}  // namespace quorvelle::shell::bus
