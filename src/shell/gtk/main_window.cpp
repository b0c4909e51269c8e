#include "shell/gtk/main_window.h"

#include <algorithm>
#include <cmath>

#include "shell/gtk/main_thread.h"
#include "shell/gtk/page_scheme.h"
#include "shell/gtk/resize_border.h"

namespace quorvelle::shell::gtk {
namespace {

void make_transparent(GtkWindow* window) {
  GtkWidget* widget = GTK_WIDGET(window);
  gtk_widget_set_app_paintable(widget, TRUE);
  GdkScreen* screen = gtk_widget_get_screen(widget);
  GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
  // Without a compositor an RGBA window shows black where it is clear, so
  // the alpha visual is used only where the screen is composited.
  if (rgba != nullptr && gdk_screen_is_composited(screen)) gtk_widget_set_visual(widget, rgba);
}

gboolean refuse_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                             gpointer) {
  return TRUE;
}

// Only the built-in page may be shown: no other document, not even another
// path of the page's own scheme (it would replace the page with an error),
// and no new windows. `data` is the page's address.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view page = static_cast<const std::string*>(data)->c_str();
  std::string_view target = uri != nullptr ? uri : "";
  target = target.substr(0, target.find('#'));
  if (target != page) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

GdkMonitor* monitor_of(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window != nullptr) return gdk_display_get_monitor_at_window(display, gdk_window);
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  return primary != nullptr ? primary : gdk_display_get_monitor(display, 0);
}

}  // namespace

Monitor monitor_record(GdkMonitor* monitor) {
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  Monitor record;
  if (const char* model = gdk_monitor_get_model(monitor)) record.name = model;
  record.width = static_cast<std::uint32_t>(area.width * scale);
  record.height = static_cast<std::uint32_t>(area.height * scale);
  record.x = area.x * scale;
  record.y = area.y * scale;
  record.scaleFactor = scale;
  GdkRectangle work;
  gdk_monitor_get_workarea(monitor, &work);
  if (work.width > 0 && work.height > 0) {
    record.workArea =
        WorkArea{work.x * scale, work.y * scale, static_cast<std::uint32_t>(work.width * scale),
                 static_cast<std::uint32_t>(work.height * scale)};
  }
  return record;
}

MainWindow::MainWindow(const WindowConfig& config, DisplayPath path, WebKitWebContext* context,
                       WebKitUserContentManager* content, bool controlled_by_automation)
    : config_(config), path_(path), keep_above_(config.alwaysOnTop) {
  apply_min_size(config.minWidth, config.minHeight);
  placement_.resize(config.width, config.height);
  window_ = new_toplevel(path_ == DisplayPath::kLayerShell && config.alwaysOnTop, config.width,
                         config.height);
  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                   "is-controlled-by-automation", controlled_by_automation, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // A small, mostly still page, painted directly, even where the desktop
  // shows through it (see SeeThroughPainter): compositing through OpenGL
  // costs more memory and, without a GPU, more CPU.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (config.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
  g_signal_connect(view_, "context-menu", G_CALLBACK(refuse_context_menu), nullptr);
  page_uri_ = std::string(kPageOrigin) + "/" + std::string(config.page);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(decide_policy), &page_uri_);
  // Before the border's handlers: a drag of a layer surface takes the
  // pointer's motion first.
  gtk_widget_add_events(GTK_WIDGET(view_), GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view_, "motion-notify-event", G_CALLBACK(on_pointer_motion), this);
  g_signal_connect(view_, "button-release-event", G_CALLBACK(on_button_release), this);
  attach_resize_border(this, GTK_WIDGET(view_));
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  see_through_ = std::make_unique<SeeThroughPainter>(view_);
  see_through_->attach(window_);
  unmapped_watch_.attach(window_);
}

GtkWindow* MainWindow::new_toplevel(bool layer_surface, int width, int height) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, std::string(config_.title).c_str());
  // The application id, set as the program name: the installed icons bear it.
  gtk_window_set_icon_name(window, g_get_prgname());
  gtk_window_set_default_size(window, width, height);
  gtk_window_set_decorated(window, config_.decorations);
  gtk_window_set_resizable(window, TRUE);
  gtk_window_set_keep_above(window, keep_above_);
  // Asked again once mapped: a window manager may pass over the state a
  // window asks for before it is mapped (seen now and then with GNOME's).
  g_signal_connect(window, "map-event", G_CALLBACK(on_map), this);
  GdkGeometry hints{};
  hints.min_width = min_width_;
  hints.min_height = min_height_;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (config_.transparent) make_transparent(window);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
  if (layer_surface) placement_.adopt(window, width, height);
  return window;
}

void MainWindow::on_each_toplevel(std::function<void(GtkWindow*)> setup) {
  toplevel_setup_ = std::move(setup);
  toplevel_setup_(window_);
}

// The web view (or what stands in its place) moves to a new window of the
// other kind, at the same size; the old window goes.
void MainWindow::replace_toplevel(bool layer_surface) {
  GtkWindow* old = window_;
  // The size the program last asked for: a tiling desktop may have
  // stretched the ordinary window.
  const Size size = placement_.size();
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(old));
  if (content != nullptr) {
    g_object_ref(content);
    gtk_container_remove(GTK_CONTAINER(old), content);
  }
  if (!layer_surface) placement_.release();
  window_ = new_toplevel(layer_surface, size.width, size.height);
  see_through_->attach(window_);
  unmapped_watch_.attach(window_);
  if (content != nullptr) {
    gtk_container_add(GTK_CONTAINER(window_), content);
    g_object_unref(content);
  }
  if (toplevel_setup_) toplevel_setup_(window_);
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
  if (content != nullptr) gtk_widget_grab_focus(content);
  gtk_widget_destroy(GTK_WIDGET(old));
}

bool MainWindow::resizable_now() const {
  return layered() ? !placement_.maximized() : gtk_window_is_maximized(window_) == FALSE;
}

void MainWindow::begin_resize(GdkWindowEdge edge, const GdkEventButton& press) {
  if (layered()) {
    placement_.begin_resize(edge, min_width_, min_height_);
    return;
  }
  gtk_window_begin_resize_drag(window_, edge, static_cast<gint>(press.button),
                               static_cast<gint>(press.x_root), static_cast<gint>(press.y_root),
                               press.time);
}

gboolean MainWindow::on_pointer_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  return static_cast<MainWindow*>(data)->placement_.follow_pointer(event->x, event->y) ? TRUE
                                                                                       : FALSE;
}

gboolean MainWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  if (self->layered() && event->button == GDK_BUTTON_PRIMARY && event->type == GDK_BUTTON_PRESS) {
    self->placement_.note_press(event->x, event->y);
  }
  return FALSE;
}

gboolean MainWindow::on_button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->button == GDK_BUTTON_PRIMARY)
    static_cast<MainWindow*>(data)->placement_.note_release();
  return FALSE;
}

gboolean MainWindow::on_map(GtkWidget* widget, GdkEvent*, gpointer data) {
  if (static_cast<MainWindow*>(data)->keep_above_)
    gtk_window_set_keep_above(GTK_WINDOW(widget), TRUE);
  return FALSE;
}

gboolean MainWindow::on_configure(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<MainWindow*>(data)->settle_move();
  return FALSE;
}

// A window manager may keep the window on screen by the size it had when a
// move came, before a resize asked just before it is in (GNOME's does: the
// corner card stopped short of the edge by the width it lost). So the move
// is asked again, a few times at most, until the window is where it was
// asked to be; only just after the move, so that a window the user moved
// since is left where it is.
constexpr int kMoveRetries = 3;
constexpr gint64 kMoveSettleUs = 2 * G_USEC_PER_SEC;

void MainWindow::settle_move() {
  if (!pending_move_ || layered()) return;
  if (g_get_monotonic_time() - move_asked_at_ > kMoveSettleUs) {
    pending_move_.reset();
    return;
  }
  // Not yet the size asked for: the move is judged once it is.
  int width = 0, height = 0;
  gtk_window_get_size(window_, &width, &height);
  const Size asked = placement_.size();
  if (width != asked.width || height != asked.height) return;
  int x = 0, y = 0;
  gtk_window_get_position(window_, &x, &y);
  if ((x == pending_move_->x && y == pending_move_->y) || move_retries_ >= kMoveRetries) {
    pending_move_.reset();
    return;
  }
  ++move_retries_;
  gtk_window_move(window_, pending_move_->x, pending_move_->y);
}

void MainWindow::show_and_load() {
  // Without a window manager GTK would put the window at 0,0.
  center_now();
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, page_uri_.c_str());
}

// The page starts over opaque, with nothing keyed: it asks again for the
// desktop to show through when its spotlight opens.
void MainWindow::reload_page() {
  see_through_->set_enabled(false);
  webkit_web_view_load_uri(view_, page_uri_.c_str());
}

void MainWindow::show_stopped_view(const std::string& text) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 40);
  g_autoptr(GtkCssProvider) style = gtk_css_provider_new();
  gtk_css_provider_load_from_data(
      style, "label { background: #20232a; color: #f4f4f5; padding: 24px; border-radius: 12px; }",
      -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(label), GTK_STYLE_PROVIDER(style),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  see_through_->set_enabled(false);
  // Kept alive: the shell still holds its pointer.
  g_object_ref(view_);
  gtk_container_remove(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_container_add(GTK_CONTAINER(window_), label);
  gtk_widget_show(label);
}

std::string MainWindow::label() const { return std::string(config_.label); }

Result<WindowState> MainWindow::state() {
  WindowState state;
  Status asked = run_on_main_and_wait([this, &state] { state = state_now(); });
  if (!asked) return asked.failure();
  return state;
}

Result<std::optional<Monitor>> MainWindow::current_monitor() {
  std::optional<Monitor> monitor;
  Status asked = run_on_main_and_wait([this, &monitor] {
    if (GdkMonitor* found = monitor_of(window_)) monitor = monitor_record(found);
  });
  if (!asked) return asked.failure();
  return monitor;
}

Result<std::optional<Monitor>> MainWindow::primary_monitor() {
  std::optional<Monitor> monitor;
  Status asked = run_on_main_and_wait([this, &monitor] {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) {
      monitor = monitor_record(primary);
    }
  });
  if (!asked) return asked.failure();
  return monitor;
}

Result<std::vector<Monitor>> MainWindow::available_monitors() {
  std::vector<Monitor> monitors;
  Status asked = run_on_main_and_wait([this, &monitors] {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      monitors.push_back(monitor_record(gdk_display_get_monitor(display, i)));
    }
  });
  if (!asked) return asked.failure();
  return monitors;
}

Status MainWindow::remove_max_size() {
  // Hints carry only the minimum, so re-applying them drops any maximum.
  return run_on_main([this] { apply_min_size(min_width_, min_height_); });
}

Status MainWindow::restore_min_size() {
  return run_on_main([this] { apply_min_size(config_.minWidth, config_.minHeight); });
}

Result<std::optional<std::string>> MainWindow::choose_file_to_save(
    const std::string& title, const std::string& suggested_name) {
  std::optional<std::string> chosen;
  Status asked = run_on_main_and_wait([this, &title, &suggested_name, &chosen] {
    g_autoptr(GtkFileChooserNative) dialog = gtk_file_chooser_native_new(
        // GTK's own labels, "Save" and "Cancel" in the user's language.
        title.c_str(), window_, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, suggested_name.c_str());
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
      g_autofree gchar* path = gtk_file_chooser_get_filename(chooser);
      if (path != nullptr) chosen = path;
    }
  });
  if (!asked) return asked.failure();
  return chosen;
}

Result<std::optional<std::string>> MainWindow::choose_folder(const std::string& title) {
  std::optional<std::string> chosen;
  Status asked = run_on_main_and_wait([this, &title, &chosen] {
    g_autoptr(GtkFileChooserNative) dialog = gtk_file_chooser_native_new(
        title.c_str(), window_, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_create_folders(chooser, TRUE);
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
      g_autofree gchar* path = gtk_file_chooser_get_filename(chooser);
      if (path != nullptr) chosen = path;
    }
  });
  if (!asked) return asked.failure();
  return chosen;
}

Status MainWindow::present() {
  return run_on_main([this] {
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_deiconify(window_);
    gtk_window_present(window_);
  });
}

Status MainWindow::set_always_on_top(bool enabled) {
  return run_on_main([this, enabled] {
    keep_above_ = enabled;
    if (path_ == DisplayPath::kLayerShell && enabled != layered()) replace_toplevel(enabled);
    gtk_window_set_keep_above(window_, enabled);
  });
}

// The configured minimum holds against the user's resizing, but never blocks
// a size the program asks for (focus mode asks for less).
Status MainWindow::set_size(double width, double height) {
  return run_on_main([this, width, height] {
    const int w = static_cast<int>(std::lround(width));
    const int h = static_cast<int>(std::lround(height));
    apply_min_size(std::min(config_.minWidth, w), std::min(config_.minHeight, h));
    gtk_window_resize(window_, w, h);
    placement_.resize(w, h);
  });
}

Status MainWindow::set_position(double x, double y) {
  return run_on_main([this, x, y] {
    const int left = static_cast<int>(std::lround(x));
    const int top = static_cast<int>(std::lround(y));
    // Kept while the window is an ordinary one too, for when it is pinned.
    if (path_ == DisplayPath::kLayerShell) placement_.move_to(left, top);
    if (layered()) return;
    gtk_window_move(window_, left, top);
    if (path_ == DisplayPath::kX11) {
      pending_move_ = GdkPoint{left, top};
      move_asked_at_ = g_get_monotonic_time();
      move_retries_ = 0;
    }
  });
}

Status MainWindow::center() {
  return run_on_main([this] { center_now(); });
}

Status MainWindow::set_maximized(bool maximized) {
  return run_on_main([this, maximized] {
    if (layered()) {
      placement_.set_maximized(maximized);
    } else if (maximized) {
      gtk_window_maximize(window_);
    } else {
      gtk_window_unmaximize(window_);
    }
  });
}

Status MainWindow::set_minimized(bool minimized) {
  return run_on_main([this, minimized] {
    // A layer surface has no minimised state: it is hidden until shown again.
    if (layered()) {
      gtk_widget_set_visible(GTK_WIDGET(window_), !minimized);
    } else if (minimized) {
      gtk_window_iconify(window_);
    } else {
      gtk_window_deiconify(window_);
    }
  });
}

Status MainWindow::set_visible(bool visible) {
  return run_on_main([this, visible] { gtk_widget_set_visible(GTK_WIDGET(window_), visible); });
}

// The page stays painted directly: see SeeThroughPainter for how the
// desktop shows through it all the same.
Status MainWindow::set_see_through(bool enabled) {
  return run_on_main([this, enabled] {
    see_through_->set_enabled(enabled);
    if (enabled) close_tooltip();
  });
}

Status MainWindow::key_see_through_clock(const std::optional<ClockKey>& key) {
  return run_on_main([this, key] { see_through_->set_clock_key(key); });
}

// The spotlight covers the page: a tooltip shown for what lies under it
// (a row, under a pointer at rest) would float over the card, since the
// view asks again only when the pointer moves. Moving it again over
// anything with a tooltip shows that one as before.
void MainWindow::close_tooltip() {
  GtkWidget* view = GTK_WIDGET(view_);
  gtk_widget_set_has_tooltip(view, FALSE);
  gtk_widget_trigger_tooltip_query(view);
}

Status MainWindow::close() {
  return run_on_main([this] { gtk_window_close(window_); });
}

Status MainWindow::begin_move_drag() {
  return run_on_main([this] {
    if (layered()) {
      placement_.begin_move();
      return;
    }
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
  });
}

void MainWindow::center_now() {
  if (layered()) {
    placement_.center();
    return;
  }
  GdkMonitor* monitor = monitor_of(window_);
  if (monitor == nullptr) return;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  int width = 0, height = 0;
  gtk_window_get_size(window_, &width, &height);
  // A minimum raised just now hasn't grown the window yet.
  width = std::max(width, min_width_);
  height = std::max(height, min_height_);
  gtk_window_move(window_, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

WindowState MainWindow::state_now() const {
  GtkWidget* widget = GTK_WIDGET(window_);
  WindowState state;
  state.title = gtk_window_get_title(window_) != nullptr ? gtk_window_get_title(window_) : "";
  state.scaleFactor = gtk_widget_get_scale_factor(widget);
  gtk_window_get_size(window_, &state.innerSize.width, &state.innerSize.height);
  gtk_window_get_position(window_, &state.outerPosition.x, &state.outerPosition.y);
  state.innerPosition = state.outerPosition;
  state.outerSize = state.innerSize;
  if (GdkWindow* gdk_window = gtk_widget_get_window(widget)) {
    const GdkWindowState flags = gdk_window_get_state(gdk_window);
    state.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    state.minimized = (flags & GDK_WINDOW_STATE_ICONIFIED) != 0;
    // The frame the window manager adds, if any, makes the outer rectangle.
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk_window, &frame);
    gdk_window_get_origin(gdk_window, &state.innerPosition.x, &state.innerPosition.y);
    state.outerPosition = {frame.x, frame.y};
    state.outerSize = {frame.width, frame.height};
  }
  state.maximized = gtk_window_is_maximized(window_) != FALSE;
  if (layered()) {
    // GDK knows no position for a Wayland surface; its margins say it.
    state.innerPosition = state.outerPosition = placement_.position();
    const Size size = placement_.size();
    state.innerSize = state.outerSize = size;
    state.maximized = placement_.maximized();
  }
  state.canKeepOnTop = can_keep_on_top();
  state.focused = gtk_window_is_active(window_) != FALSE;
  state.decorated = gtk_window_get_decorated(window_) != FALSE;
  state.resizable = gtk_window_get_resizable(window_) != FALSE;
  state.closable = gtk_window_get_deletable(window_) != FALSE;
  state.visible = gtk_widget_get_visible(widget) != FALSE;
  return state;
}

void MainWindow::apply_min_size(int width, int height) {
  min_width_ = width;
  min_height_ = height;
  if (window_ == nullptr) return;
  GdkGeometry hints{};
  hints.min_width = width;
  hints.min_height = height;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
}

}  // namespace quorvelle::shell::gtk
