#include "shell/bus/command_line_service.h"

#include <atomic>
#include <memory>

#include "shell/command_line_bus.h"

namespace quorvelle::shell::bus {
namespace {

constexpr char kIntrospection[] =
    "<node><interface name='org.quorvelle.Quorvelle.CommandLine'>"
    "<method name='Run'><arg type='as' name='args' direction='in'/>"
    "<arg type='i' name='exit_code' direction='out'/><arg type='s' name='out' direction='out'/>"
    "<arg type='s' name='err' direction='out'/></method>"
    "<signal name='Progress'><arg type='s' name='err'/></signal>"
    "</interface></node>";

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
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable{on_method_call, nullptr, nullptr, {}};
  GError* error = nullptr;
  registration_ = g_dbus_connection_register_object(
      bus_, kCommandLineObjectPath, node->interfaces[0], &vtable, this, nullptr, &error);
  if (registration_ == 0) {
    g_printerr("Command lines can't reach Quorvelle: %s\n", error->message);
    g_error_free(error);
  }
}

CommandLineService::~CommandLineService() {
  if (registration_ != 0) g_dbus_connection_unregister_object(bus_, registration_);
  g_object_unref(bus_);
}

void CommandLineService::on_method_call(GDBusConnection* bus, const gchar* sender, const gchar*,
                                        const gchar*, const gchar*, GVariant* parameters,
                                        GDBusMethodInvocation* invocation, gpointer data) {
  auto* service = static_cast<CommandLineService*>(data);
  gsize count = 0;
  g_autoptr(GVariant) list = g_variant_get_child_value(parameters, 0);
  g_autofree const gchar** texts = g_variant_get_strv(list, &count);
  std::vector<std::string> args(texts, texts + count);
  auto call = std::make_shared<Call>(bus, sender != nullptr ? sender : "", invocation);
  service->handler_(std::move(args), [call](CommandLineAnswer answer) {
    if (!answer.final) {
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
}

}  // namespace quorvelle::shell::bus
