/*
 * Keeps one GIO directory monitor per path in a map and funnels their signals into a single timer.
 * watch() clears the previous state, then monitors the folder and what follow_devices() finds
 * below it. When the timer runs out, follow_devices() matches the monitors to the directories on
 * disk again before the callback is called.
 */
#include "shell/gtk/folder_watch.h"

#include <set>

namespace quorvelle::shell::gtk {
namespace {

constexpr guint kQuietMs = 250;
// More device directories than any user has machines: the rest aren't watched.
constexpr std::size_t kMostWatched = 102;

}  // namespace

FolderWatch::~FolderWatch() { stop(); }

void FolderWatch::stop() {
  for (auto& [path, monitor] : monitors_) {
    g_signal_handlers_disconnect_by_data(monitor, this);
    g_file_monitor_cancel(monitor);
    g_object_unref(monitor);
  }
  monitors_.clear();
  // A timer left running would call on_quiet with a pointer to this object after its destruction.
  if (quiet_ != 0) g_source_remove(quiet_);
  quiet_ = 0;
}

void FolderWatch::watch(const std::string& folder, std::function<void()> changed) {
  stop();
  folder_ = folder;
  changed_ = std::move(changed);
  if (folder_.empty()) return;
  add(folder_);
  follow_devices();
}

void FolderWatch::add(const std::string& path) {
  // A path already monitored keeps its monitor, so follow_devices() can offer every directory
  // again each time. With the folder and devices/ monitored, 102 leaves room for 100 device
  // directories.
  if (monitors_.count(path) != 0 || monitors_.size() >= kMostWatched) return;
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  // Not following links: nothing in the folder leads the watch elsewhere.
  GFileMonitor* monitor =
      g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
  if (monitor == nullptr) return;
  g_signal_connect(monitor, "changed", G_CALLBACK(on_changed), this);
  monitors_[path] = monitor;
}

void FolderWatch::follow_devices() {
  const std::string devices = folder_ + "/devices";
  // Both are listed up front so that the sweep below spares them even when devices/ can't be read.
  std::set<std::string> there{folder_, devices};
  g_autoptr(GFile) directory = g_file_new_for_path(devices.c_str());
  g_autoptr(GFileEnumerator) entries = g_file_enumerate_children(
      directory, G_FILE_ATTRIBUTE_STANDARD_NAME "," G_FILE_ATTRIBUTE_STANDARD_TYPE,
      G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
  if (entries != nullptr) add(devices);
  while (entries != nullptr) {
    GFileInfo* info = g_file_enumerator_next_file(entries, nullptr, nullptr);
    if (info == nullptr) break;
    // Links aren't followed here, so a link to a directory has another type and is skipped.
    if (g_file_info_get_file_type(info) == G_FILE_TYPE_DIRECTORY) {
      const std::string path = devices + "/" + g_file_info_get_name(info);
      there.insert(path);
      add(path);
    }
    g_object_unref(info);
  }
  for (auto it = monitors_.begin(); it != monitors_.end();) {
    if (there.count(it->first) != 0) {
      ++it;
      continue;
    }
    g_signal_handlers_disconnect_by_data(it->second, this);
    g_file_monitor_cancel(it->second);
    g_object_unref(it->second);
    it = monitors_.erase(it);
  }
}

void FolderWatch::on_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer self) {
  auto* watch = static_cast<FolderWatch*>(self);
  // Each event restarts the wait: changes at 0, 100 and 200 ms give one call at about 450 ms.
  if (watch->quiet_ != 0) g_source_remove(watch->quiet_);
  watch->quiet_ = g_timeout_add(kQuietMs, on_quiet, watch);
}

gboolean FolderWatch::on_quiet(gpointer self) {
  auto* watch = static_cast<FolderWatch*>(self);
  // Returning G_SOURCE_REMOVE ends this source, so its id must not stay behind for on_changed or
  // stop() to remove again.
  watch->quiet_ = 0;
  // A device that appeared, or the folder itself back: watched from now on.
  watch->follow_devices();
  if (watch->changed_) watch->changed_();
  return G_SOURCE_REMOVE;
}

}  // namespace quorvelle::shell::gtk
