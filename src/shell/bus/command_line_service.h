// Command lines from other processes on the session bus: the `quorvelle`
// command calls Run with its arguments and prints the answer, and any
// progress before it, which goes to the caller alone as Progress signals.
// Main thread only; answers may come from any thread.
#pragma once

#include <gio/gio.h>

#include "quorvelle-bus.h"
#include "shell/shell.h"

namespace quorvelle::shell::bus {

class CommandLineService {
 public:
  // Exports Run on `bus` (before the application id is owned); each call
  // goes to `handler`.
  CommandLineService(GDBusConnection* bus, CommandLineHandler handler);
  ~CommandLineService();
  CommandLineService(const CommandLineService&) = delete;
  CommandLineService& operator=(const CommandLineService&) = delete;

 private:
  static gboolean on_run(QuorvelleBusCommandLine*, GDBusMethodInvocation* invocation,
                         const gchar* const* args, gpointer data);

  GDBusConnection* bus_;
  CommandLineHandler handler_;
  // The interface, exported while it is set.
  QuorvelleBusCommandLine* skeleton_ = nullptr;
};

}  // namespace quorvelle::shell::bus
