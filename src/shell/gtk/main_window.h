// The program's one window: a frameless, transparent GtkWindow holding the
// web view that shows the built-in page. On a Wayland compositor with layer
// surfaces the pinned window is one, and unpinning moves the web view into
// an ordinary window (a surface can't change its role), and back.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app_config.h"
#include "shell/display_choice.h"
#include "shell/gtk/resize_border.h"
#include "shell/gtk/see_through_painter.h"
#include "shell/gtk/unmapped_window_watch.h"
#include "shell/shell.h"
#include "shell/wayland/layer_placement.h"

namespace quorvelle::shell::gtk {

class MainWindow final : public Window, private ResizableWindow {
 public:
  // Creates the window and its web view (not yet shown). `context` serves
  // the page; `content` holds the bridge script and message handlers;
  // `path` is the display path the program took.
  MainWindow(const WindowConfig& config, DisplayPath path, WebKitWebContext* context,
             WebKitUserContentManager* content, bool controlled_by_automation);

  // Runs `setup` on the window now and on every window that takes its place.
  void on_each_toplevel(std::function<void(GtkWindow*)> setup);

  // Centres the window on its monitor, shows and focuses it, loads the page.
  void show_and_load();

  // After the web process ended: the page again, in a new one.
  void reload_page();
  // Gives up on the web view: `text` in its place, on a plain background.
  void show_stopped_view(const std::string& text);

  GtkWindow* gtk_window() const { return window_; }
  // False where the desktop doesn't let a window stay above the others.
  bool can_keep_on_top() const { return path_ != DisplayPath::kPlainWayland; }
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
  Status key_see_through_clock(const std::optional<ClockKey>& key) override;
  Status close() override;
  Status begin_move_drag() override;
  Status present() override;
  Result<std::optional<std::string>> choose_file_to_save(
      const std::string& title, const std::string& suggested_name) override;
  Result<std::optional<std::string>> choose_folder(const std::string& title) override;

 private:
  // Main thread only.
  GtkWindow* new_toplevel(bool layer_surface, int width, int height);
  void replace_toplevel(bool layer_surface);
  bool layered() const { return placement_.adopted(); }
  bool resizable_now() const override;
  void begin_resize(GdkWindowEdge edge, const GdkEventButton& press) override;
  void center_now();
  void settle_move();
  WindowState state_now() const;
  void apply_min_size(int width, int height);
  void close_tooltip();
  static gboolean on_configure(GtkWidget* widget, GdkEvent* event, gpointer data);
  static gboolean on_map(GtkWidget* widget, GdkEvent* event, gpointer data);
  static gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer data);
  static gboolean on_pointer_motion(GtkWidget* widget, GdkEventMotion* event, gpointer data);
  static gboolean on_button_release(GtkWidget* widget, GdkEventButton* event, gpointer data);

  WindowConfig config_;
  DisplayPath path_;
  // Whether the window is to stay above the others.
  bool keep_above_;
  // Where the window is as a layer surface; on every path, the size the
  // program last asked for.
  wayland::LayerPlacement placement_;
  std::function<void(GtkWindow*)> toplevel_setup_;
  std::string page_uri_;
  int min_width_ = 0;
  int min_height_ = 0;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // A move the window manager may yet have to be asked again.
  std::optional<GdkPoint> pending_move_;
  gint64 move_asked_at_ = 0;
  int move_retries_ = 0;
  std::unique_ptr<SeeThroughPainter> see_through_;
  UnmappedWindowWatch unmapped_watch_;
};

// The record of a GDK monitor: name, physical size and position, scale.
Monitor monitor_record(GdkMonitor* monitor);

}  // namespace quorvelle::shell::gtk
