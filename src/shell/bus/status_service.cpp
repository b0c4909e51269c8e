#include "shell/bus/status_service.h"

#include "shell/status_bus.h"

namespace quorvelle::shell::bus {
namespace {

constexpr char kIntrospection[] =
    "<node><interface name='org.quorvelle.Quorvelle.Status'>"
    "<method name='Get'><arg type='s' name='status' direction='out'/></method>"
    "<method name='Follow'><arg type='s' name='status' direction='out'/></method>"
    "<signal name='Changed'><arg type='s' name='status'/></signal>"
    "</interface></node>";

struct FollowerWatch {
  StatusService* service;
  std::string name;
};

}  // namespace

StatusService::StatusService(GDBusConnection* bus,
                             std::function<void(std::function<void(Result<std::string>)>)> get,
                             std::function<void()> followers_changed)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      get_(std::move(get)),
      followersChanged_(std::move(followers_changed)) {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable{on_method_call, nullptr, nullptr, {}};
  GError* error = nullptr;
  registration_ = g_dbus_connection_register_object(bus_, kStatusObjectPath, node->interfaces[0],
                                                    &vtable, this, nullptr, &error);
  if (registration_ == 0) {
    g_printerr("Panels can't read Quorvelle's status: %s\n", error->message);
    g_error_free(error);
  }
}

StatusService::~StatusService() {
  for (const auto& [name, watch] : followers_) g_bus_unwatch_name(watch);
  if (registration_ != 0) g_dbus_connection_unregister_object(bus_, registration_);
  g_object_unref(bus_);
}

void StatusService::publish(const std::string& status) {
  for (const auto& [name, watch] : followers_) {
    g_dbus_connection_emit_signal(bus_, name.c_str(), kStatusObjectPath, kStatusInterface,
                                  kStatusChanged, g_variant_new("(s)", status.c_str()), nullptr);
  }
}

void StatusService::on_method_call(GDBusConnection*, const gchar* sender, const gchar*,
                                   const gchar*, const gchar* method, GVariant*,
                                   GDBusMethodInvocation* invocation, gpointer data) {
  auto* service = static_cast<StatusService*>(data);
  if (g_strcmp0(method, kStatusFollow) == 0 && sender != nullptr) service->add_follower(sender);
  service->answer(invocation);
}

void StatusService::answer(GDBusMethodInvocation* invocation) {
  if (!get_) {
    g_dbus_method_invocation_return_dbus_error(invocation, kStatusFailedError,
                                               "Quorvelle can't tell its status");
    return;
  }
  // Answered from whichever thread the page's answer arrives on.
  get_([invocation](Result<std::string> status) {
    if (status) {
      g_dbus_method_invocation_return_value(invocation,
                                            g_variant_new("(s)", status.value().c_str()));
    } else {
      g_dbus_method_invocation_return_dbus_error(invocation, kStatusFailedError,
                                                 status.failure().text.c_str());
    }
  });
}

void StatusService::add_follower(const std::string& name) {
  if (followers_.count(name) != 0) return;
  // Told once the follower leaves the bus (at once if it already has).
  const guint watch = g_bus_watch_name_on_connection(
      bus_, name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
      [](GDBusConnection*, const gchar*, gpointer data) {
        auto* follower = static_cast<FollowerWatch*>(data);
        follower->service->follower_gone(follower->name);
      },
      new FollowerWatch{this, name},
      [](gpointer data) { delete static_cast<FollowerWatch*>(data); });
  const bool first = followers_.empty();
  followers_.emplace(name, watch);
  if (first && followersChanged_) followersChanged_();
}

void StatusService::follower_gone(const std::string& name) {
  const auto found = followers_.find(name);
  if (found == followers_.end()) return;
  const guint watch = found->second;
  followers_.erase(found);
  // Unwatching from within the watch's own callback is allowed; its data
  // goes once the callback returns.
  g_bus_unwatch_name(watch);
  if (followers_.empty() && followersChanged_) followersChanged_();
}

}  // namespace quorvelle::shell::bus
