// The program's one window: a frameless, transparent GtkWindow holding the
// web view that shows the built-in page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "app_config.h"
#include "shell/shell.h"

namespace quorvelle::shell::gtk {

class MainWindow final : public Window {
 public:
  // Creates the window and its web view (not yet shown). `context` serves
  // the page; `content` holds the bridge script and message handlers.
  MainWindow(const WindowConfig& config, WebKitWebContext* context,
             WebKitUserContentManager* content, bool controlled_by_automation);

  // Centres the window on its monitor, shows and focuses it, loads the page.
  void show_and_load();

  // After the web process ended: the page again, in a new one.
  void reload_page();
  // Gives up on the web view: `text` in its place, on a plain background.
  void show_stopped_view(const std::string& text);

  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }

  // shell::Window, callable from any thread.
  std::string label() const override;
  Result<WindowState> state() override;
  Result<std::optional<Monitor>> current_monitor() override;
  Result<std::optional<Monitor>> primary_monitor() override;
  Result<std::vector<Monitor>> available_monitors() override;
  Status remove_max_size() override;
  Status restore_min_size() override;
  Status set_always_on_top(bool enabled) override;
  Status set_size(double width, double height) override;
  Status set_position(double x, double y) override;
  Status center() override;
  Status set_maximized(bool maximized) override;
  Status set_minimized(bool minimized) override;
  Status set_visible(bool visible) override;
  Status set_see_through(bool enabled) override;
  Status close() override;
  Status begin_move_drag() override;
  Status present() override;
  Result<std::optional<std::string>> choose_file_to_save(
      const std::string& title, const std::string& suggested_name) override;

 private:
  // Main thread only.
  void center_now();
  WindowState state_now() const;
  void apply_min_size(int width, int height);
  void restart_direct_painting_timer();
  static gboolean on_configure(GtkWidget* widget, GdkEvent* event, gpointer data);

  WindowConfig config_;
  std::string page_uri_;
  int min_width_ = 0;
  int min_height_ = 0;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // Pending return to direct painting, or 0.
  guint direct_painting_timer_ = 0;
};

// The record of a GDK monitor: name, physical size and position, scale.
Monitor monitor_record(GdkMonitor* monitor);

}  // namespace quorvelle::shell::gtk
