// What takes the user away from the desktop, read from the desktop's own
// services: sleep from logind (holding a delay inhibitor, so that the page
// can save before the machine sleeps), the screen lock from this session's
// LockedHint and from org.freedesktop.ScreenSaver, idle from IdleWatch.
// A service that isn't there is skipped; one line on stderr says, once
// every service has answered, which are in use.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/bus/idle_watch.h"
#include "shell/shell.h"

namespace quorvelle::shell::bus {

class AwaySources {
 public:
  explicit AwaySources(AwayHandler handler);
  ~AwaySources();
  AwaySources(const AwaySources&) = delete;
  AwaySources& operator=(const AwaySources&) = delete;

  // Main thread, once.
  void start();
  // Main thread: the page has saved; the machine may sleep now.
  void ready_for_sleep();

 private:
  static void on_system_bus(GObject*, GAsyncResult* result, gpointer data);
  static void on_session_bus(GObject*, GAsyncResult* result, gpointer data);
  void take_inhibitor();
  void watch_sleep();
  void find_session();
  void watch_session_lock(const std::string& path);
  void watch_screen_saver();
  void sleeping(bool starting);
  void lock_changed(bool* source, bool locked);
  void release_inhibitor();
  void probe_started() { ++probes_; }
  void probe_done(const std::string& in_use);

  AwayHandler handler_;
  GCancellable* cancellable_;
  GDBusConnection* system_ = nullptr;
  GDBusConnection* session_ = nullptr;
  std::vector<guint> system_signals_;
  std::vector<guint> session_signals_;
  std::unique_ptr<IdleWatch> idle_;
  int inhibitor_ = -1;
  bool asleep_ = false;
  bool sleep_probed_ = false;
  guint sleep_limit_ = 0;
  bool session_locked_ = false;
  bool screen_saver_active_ = false;
  bool locked_ = false;
  int probes_ = 0;
  bool told_ = false;
  std::vector<std::string> in_use_;
};

}  // namespace quorvelle::shell::bus
