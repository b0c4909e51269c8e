// The running copy's status on the session bus, for panels: Get answers
// one read; Follow answers it too and sends the caller each change as a
// Changed signal until it leaves the bus. Main thread only.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <string>

#include "quorvelle-bus.h"
#include "shell/shell.h"

namespace quorvelle::shell::bus {

class StatusService {
 public:
  // Exports the status on `bus` (before the application id is owned, so
  // that a panel that finds the id finds the status); `get` answers a
  // read; `followers_changed` runs when the first follower comes or the
  // last goes.
  StatusService(GDBusConnection* bus,
                std::function<void(std::function<void(Result<std::string>)>)> get,
                std::function<void()> followers_changed);
  ~StatusService();
  StatusService(const StatusService&) = delete;
  StatusService& operator=(const StatusService&) = delete;

  // Sends every follower `status` (JSON text).
  void publish(const std::string& status);
  bool has_followers() const { return !followers_.empty(); }

 private:
  static gboolean on_get(QuorvelleBusStatus*, GDBusMethodInvocation* invocation, gpointer data);
  static gboolean on_follow(QuorvelleBusStatus*, GDBusMethodInvocation* invocation, gpointer data);
  void answer(GDBusMethodInvocation* invocation);
  void add_follower(const std::string& name);
  void follower_gone(const std::string& name);

  GDBusConnection* bus_;
  std::function<void(std::function<void(Result<std::string>)>)> get_;
  std::function<void()> followersChanged_;
  // The interface, exported while it is set.
  QuorvelleBusStatus* skeleton_ = nullptr;
  // Each follower's unique bus name, and the watch that tells when it leaves.
  std::map<std::string, guint> followers_;
};

}  // namespace quorvelle::shell::bus
