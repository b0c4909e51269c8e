// Watches the sync folder for what a sync engine delivers: the folder, its
// devices/ directory and each device's directory in it (a directory monitor
// sees only its own entries). A burst of changes (an engine writes a file
// through a temporary one, then renames it) is told once, a quarter of a
// second after the last of them. Main thread only.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <string>

namespace quorvelle::shell::gtk {

class FolderWatch {
 public:
  FolderWatch() = default;
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  ~FolderWatch();

  // Watches `folder` from now on ("" watches nothing), calling `changed`
  // after each burst of changes in it.
  void watch(const std::string& folder, std::function<void()> changed);

 private:
  static void on_changed(GFileMonitor* monitor, GFile* file, GFile* other, GFileMonitorEvent event,
                         gpointer self);
  static gboolean on_quiet(gpointer self);

  void stop();
  void add(const std::string& path);
  // Monitors the device directories there are now, and drops those gone.
  void follow_devices();

  std::string folder_;
  std::function<void()> changed_;
  std::map<std::string, GFileMonitor*> monitors_;
  guint quiet_ = 0;
};

}  // namespace quorvelle::shell::gtk
