// Reaching the running copy from another process: GIO only (the session
// bus), never GTK or WebKit, which cost a command line far more to load
// than it does to run.
#include <gio/gio.h>
#include <unistd.h>

#include "shell/shell.h"

namespace quorvelle::shell {
namespace gtk {
namespace {

void leave_session(gpointer) { setsid(); }

struct NameWait {
  bool owned = false;
  bool answered = false;
  bool timed_out = false;
};

// Runs `program` with no arguments in a new session with its standard
// streams on /dev/null: it outlives the caller and the caller's terminal.
Status start_program_detached(const std::string& program) {
  GError* error = nullptr;
  gchar* executable = g_strdup(program.c_str());
  gchar* argv[] = {executable, nullptr};
  const gboolean started = g_spawn_async(
      nullptr, argv, nullptr,
      static_cast<GSpawnFlags>(G_SPAWN_STDIN_FROM_DEV_NULL | G_SPAWN_STDOUT_TO_DEV_NULL |
                               G_SPAWN_STDERR_TO_DEV_NULL),
      leave_session, nullptr, nullptr, &error);
  g_free(executable);
  if (!started) {
    Failure failure{"Failed to start Quorvelle", error->message};
    g_error_free(error);
    return failure;
  }
  return success();
}

bool name_has_owner(const std::string& name) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000,
      nullptr, nullptr);
  g_object_unref(bus);
  gboolean owned = FALSE;
  if (reply != nullptr) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  return owned != FALSE;
}

// Waits up to `limit` for `application_id` to be owned on the session bus,
// told by the bus itself (no polling); with a zero limit, only looks.
bool wait_for_bus_name(const std::string& application_id, std::chrono::milliseconds limit) {
  if (!g_application_id_is_valid(application_id.c_str())) return false;
  // Usually the copy is there: one question to the bus says so, where a
  // watch would cost three.
  if (name_has_owner(application_id)) return true;
  if (limit.count() == 0) return false;
  // A loop of its own, so that nothing else of this process runs meanwhile.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  NameWait wait;
  const guint watch = g_bus_watch_name(
      G_BUS_TYPE_SESSION, application_id.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        auto* w = static_cast<NameWait*>(data);
        w->owned = w->answered = true;
      },
      [](GDBusConnection*, const gchar*, gpointer data) {
        static_cast<NameWait*>(data)->answered = true;
      },
      &wait, nullptr);
  // The watch first tells whether the name is owned now (or that there is
  // no bus); after that only a new owner ends the wait early.
  GSource* timeout = nullptr;
  if (limit.count() > 0) {
    timeout = g_timeout_source_new(static_cast<guint>(limit.count()));
    g_source_set_callback(
        timeout,
        [](gpointer data) -> gboolean {
          static_cast<NameWait*>(data)->timed_out = true;
          return G_SOURCE_REMOVE;
        },
        &wait, nullptr);
    g_source_attach(timeout, context);
  }
  while (!wait.owned && !wait.timed_out && !(timeout == nullptr && wait.answered)) {
    g_main_context_iteration(context, TRUE);
  }
  if (timeout != nullptr) {
    g_source_destroy(timeout);
    g_source_unref(timeout);
  }
  g_bus_unwatch_name(watch);
  // Let the unwatch's own clean-up run before the loop goes.
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return wait.owned;
}

// Hands `args` to the copy that owns `application_id`, which prints its
// answer on this process's standard output and error; its exit code.
Result<int> forward_command_line(const std::string& application_id,
                                 const std::vector<std::string>& args) {
  if (!g_application_id_is_valid(application_id.c_str())) {
    return Failure{"no running copy can be reached", ""};
  }
  // A launcher never becomes the running copy itself, even if that copy
  // ends just now.
  GApplication* launcher = g_application_new(
      application_id.c_str(), static_cast<GApplicationFlags>(G_APPLICATION_IS_LAUNCHER |
                                                             G_APPLICATION_HANDLES_COMMAND_LINE));
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("quorvelle"));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const int status = g_application_run(launcher, static_cast<int>(argv.size() - 1), argv.data());
  g_object_unref(launcher);
  return status;
}

class GioRunningCopy final : public RunningCopy {
 public:
  GioRunningCopy(std::string application_id, std::string program)
      : applicationId_(std::move(application_id)), program_(std::move(program)) {}

  bool wait_for(std::chrono::milliseconds limit) override {
    return wait_for_bus_name(applicationId_, limit);
  }

  Result<int> forward(const std::vector<std::string>& args) override {
    if (!name_has_owner(applicationId_)) return Failure{"no running copy can be reached", ""};
    return forward_command_line(applicationId_, args);
  }

  Status start() override { return start_program_detached(program_); }

 private:
  std::string applicationId_;
  std::string program_;
};

}  // namespace
}  // namespace gtk

std::unique_ptr<RunningCopy> create_running_copy(std::string application_id, std::string program) {
  return std::make_unique<gtk::GioRunningCopy>(std::move(application_id), std::move(program));
}

}  // namespace quorvelle::shell
