#include "shell/bus/command_line_service.h"

#include <atomic>
#include <memory>

#include "shell/command_line_bus.h"

namespace quorvelle::shell::bus {
namespace {

// One call being answered: its invocation until the final answer, and the
// caller's name for progress.
struct Call {
  Call(GDBusConnection* connection, std::string caller, GDBusMethodInvocation* call)
      : bus(G_DBUS_CONNECTION(g_object_ref(connection))),
        sender(std::move(caller)),
        invocation(call) {}
  ~Call() {
    // A handler that dropped the call without a final answer: the caller
    // hears so rather than wait for ever.
    if (GDBusMethodInvocation* unanswered = invocation.exchange(nullptr)) {
      g_dbus_method_invocation_return_dbus_error(unanswered, "org.freedesktop.DBus.Error.Failed",
                                                 "the command line was never answered");
    }
    g_object_unref(bus);
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  GDBusConnection* bus;
  std::string sender;
  // Taken by the final answer, which may come from another thread than
  // the progress before it.
  std::atomic<GDBusMethodInvocation*> invocation;
};

}  // namespace

CommandLineService::CommandLineService(GDBusConnection* bus, CommandLineHandler handler)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), handler_(std::move(handler)) {
  skeleton_ = quorvelle_bus_command_line_skeleton_new();
  g_signal_connect(skeleton_, "handle-run", G_CALLBACK(on_run), this);
  g_autoptr(GError) error = nullptr;
  if (!g_dbus_interface_skeleton_export(G_DBUS_INTERFACE_SKELETON(skeleton_), bus_,
                                        kCommandLineObjectPath, &error)) {
    g_printerr("Command lines can't reach Quorvelle: %s\n", error->message);
    g_clear_object(&skeleton_);
  }
}

CommandLineService::~CommandLineService() {
  if (skeleton_ != nullptr) {
    g_dbus_interface_skeleton_unexport(G_DBUS_INTERFACE_SKELETON(skeleton_));
    g_object_unref(skeleton_);
  }
  g_object_unref(bus_);
}

gboolean CommandLineService::on_run(QuorvelleBusCommandLine*, GDBusMethodInvocation* invocation,
                                    const gchar* const* texts, gpointer data) {
  auto* service = static_cast<CommandLineService*>(data);
  std::vector<std::string> args;
  for (const gchar* const* text = texts; text != nullptr && *text != nullptr; ++text) {
    args.emplace_back(*text);
  }
  GDBusConnection* bus = g_dbus_method_invocation_get_connection(invocation);
  const gchar* sender = g_dbus_method_invocation_get_sender(invocation);
  auto call = std::make_shared<Call>(bus, sender != nullptr ? sender : "", invocation);
  service->handler_(std::move(args), [call](CommandLineAnswer answer) {
    if (!answer.final) {
      // To the caller alone (the generated signal would go to every process).
      if (!call->sender.empty() && !answer.err.empty()) {
        g_dbus_connection_emit_signal(call->bus, call->sender.c_str(), kCommandLineObjectPath,
                                      kCommandLineInterface, kCommandLineProgress,
                                      g_variant_new("(s)", answer.err.c_str()), nullptr);
      }
      return;
    }
    GDBusMethodInvocation* invocation = call->invocation.exchange(nullptr);
    if (invocation == nullptr) return;  // answered already
    g_dbus_method_invocation_return_value(
        invocation,
        g_variant_new("(iss)", answer.exitCode, answer.out.c_str(), answer.err.c_str()));
  });
  return TRUE;
}

}  // namespace quorvelle::shell::bus
