/*
 * Answers status requests on the bus and pushes later changes to the callers that asked to follow.
 * Get and Follow both end in answer(), which passes the request to get_ and replies when its
 * callback runs; Follow first enters the caller in followers_. publish() sends to the names held
 * there. Each entry has a bus name watch that removes it when the caller leaves, and
 * followersChanged_ runs only when the set stops or starts being empty.
 */
#include "shell/bus/status_service.h"

#include "shell/status_bus.h"

namespace quorvelle::shell::bus {
namespace {

// What a name watch's callback needs. It holds its own copy of the name, and the watch's destroy
// function deletes it.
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
  skeleton_ = quorvelle_bus_status_skeleton_new();
  // Handlers are connected before the export, so that no call can arrive without one.
  g_signal_connect(skeleton_, "handle-get", G_CALLBACK(on_get), this);
  g_signal_connect(skeleton_, "handle-follow", G_CALLBACK(on_follow), this);
  g_autoptr(GError) error = nullptr;
  if (!g_dbus_interface_skeleton_export(G_DBUS_INTERFACE_SKELETON(skeleton_), bus_,
                                        kStatusObjectPath, &error)) {
    g_printerr("Panels can't read Quorvelle's status: %s\n", error->message);
    // Null marks the failed export, and the destructor then skips unexporting.
    g_clear_object(&skeleton_);
  }
}

StatusService::~StatusService() {
  // The watches point back at this object, so they have to end before it does.
  for (const auto& [name, watch] : followers_) g_bus_unwatch_name(watch);
  if (skeleton_ != nullptr) {
    g_dbus_interface_skeleton_unexport(G_DBUS_INTERFACE_SKELETON(skeleton_));
    g_object_unref(skeleton_);
  }
  g_object_unref(bus_);
}

// Each follower alone is sent the change (the generated signal would go to
// every process on the bus).
void StatusService::publish(const std::string& status) {
  for (const auto& [name, watch] : followers_) {
    // The emit consumes the floating variant, so each follower needs a new one.
    g_dbus_connection_emit_signal(bus_, name.c_str(), kStatusObjectPath, kStatusInterface,
                                  kStatusChanged, g_variant_new("(s)", status.c_str()), nullptr);
  }
}

gboolean StatusService::on_get(QuorvelleBusStatus*, GDBusMethodInvocation* invocation,
                               gpointer data) {
  static_cast<StatusService*>(data)->answer(invocation);
  // Tells GDBus that the call is taken care of, though the reply may come later.
  return TRUE;
}

gboolean StatusService::on_follow(QuorvelleBusStatus*, GDBusMethodInvocation* invocation,
                                  gpointer data) {
  auto* service = static_cast<StatusService*>(data);
  if (const gchar* sender = g_dbus_method_invocation_get_sender(invocation)) {
    // Entered before the status is fetched: a change published in the meantime then reaches the
    // new follower too.
    service->add_follower(sender);
  }
  service->answer(invocation);
  return TRUE;
}

void StatusService::answer(GDBusMethodInvocation* invocation) {
  if (!get_) {
    g_dbus_method_invocation_return_dbus_error(invocation, kStatusFailedError,
                                               "Quorvelle can't tell its status");
    return;
  }
  // Answered from whichever thread the page's answer arrives on.
  get_([invocation](Result<std::string> status) {
    // Either branch uses up the invocation, so get_ has to run this callback exactly once. Nothing
    // of the service is captured, so a late answer doesn't depend on it.
    if (status) {
      // Get and Follow answer alike.
      g_dbus_method_invocation_return_value(invocation,
                                            g_variant_new("(s)", status.value().c_str()));
    } else {
      g_dbus_method_invocation_return_dbus_error(invocation, kStatusFailedError,
                                                 status.failure().text.c_str());
    }
  });
}

void StatusService::add_follower(const std::string& name) {
  // A repeated Follow keeps the one watch and is simply answered again.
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
  // Read before the insertion: the first follower triggers followersChanged_, a second doesn't.
  // The watch's callback comes from the main loop, so the entry is in place by then.
  const bool first = followers_.empty();
  followers_.emplace(name, watch);
  if (first && followersChanged_) followersChanged_();
}

void StatusService::follower_gone(const std::string& name) {
  const auto found = followers_.find(name);
  if (found == followers_.end()) return;
  // Taken out first, as the erase invalidates `found`.
  const guint watch = found->second;
  followers_.erase(found);
  // Unwatching from within the watch's own callback is allowed; its data
  // goes once the callback returns.
  g_bus_unwatch_name(watch);
  // Runs after the entry is gone, so that the callback follows the change and only the last
  // departure triggers it.
  if (followers_.empty() && followersChanged_) followersChanged_();
}

}  // namespace quorvelle::shell::bus
