/*
 * Finds the running executable through /proc, spawns it without waiting for it to end, and turns a
 * GLib error from either step into a Failure.
 */
#include "background_start.h"

#include <glib.h>
#include <unistd.h>

namespace quorvelle::shell::gtk {
namespace {

// Runs in the child between fork and exec, where only async-signal-safe calls such as setsid() are
// allowed.
void leave_session(gpointer) { setsid(); }

}  // namespace

Status start_own_program_detached() {
  GError* error = nullptr;
  gchar* executable = g_file_read_link("/proc/self/exe", &error);
  if (executable == nullptr) {
    Failure failure{"Failed to find the program's executable", error->message};
    g_error_free(error);
    return failure;
  }
  gchar* argv[] = {executable, nullptr};
  const gboolean started = g_spawn_async(
      nullptr, argv, nullptr,
      static_cast<GSpawnFlags>(G_SPAWN_STDIN_FROM_DEV_NULL | G_SPAWN_STDOUT_TO_DEV_NULL |
                               G_SPAWN_STDERR_TO_DEV_NULL),
      leave_session, nullptr, nullptr, &error);
  g_free(executable);
  if (!started) {
    // The Failure takes its own copy of the message, so it must be built before the error is
    // freed.
    Failure failure{"Failed to start Quorvelle", error->message};
    g_error_free(error);
    return failure;
  }
  return success();
}

}  // namespace quorvelle::shell::gtk
