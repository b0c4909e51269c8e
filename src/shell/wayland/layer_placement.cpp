#include "shell/wayland/layer_placement.h"

#include <gdk/gdkwayland.h>
#include <gtk-layer-shell.h>
#include <wayland-client.h>

namespace quorvelle::shell::wayland {
namespace {

constexpr GtkLayerShellEdge kEdges[] = {GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT,
                                        GTK_LAYER_SHELL_EDGE_TOP, GTK_LAYER_SHELL_EDGE_BOTTOM};

ResizeEdge edge_of(GdkWindowEdge edge) {
  switch (edge) {
    case GDK_WINDOW_EDGE_NORTH_WEST:
      return ResizeEdge::kNorthWest;
    case GDK_WINDOW_EDGE_NORTH:
      return ResizeEdge::kNorth;
    case GDK_WINDOW_EDGE_NORTH_EAST:
      return ResizeEdge::kNorthEast;
    case GDK_WINDOW_EDGE_WEST:
      return ResizeEdge::kWest;
    case GDK_WINDOW_EDGE_EAST:
      return ResizeEdge::kEast;
    case GDK_WINDOW_EDGE_SOUTH_WEST:
      return ResizeEdge::kSouthWest;
    case GDK_WINDOW_EDGE_SOUTH:
      return ResizeEdge::kSouth;
    case GDK_WINDOW_EDGE_SOUTH_EAST:
      break;
  }
  return ResizeEdge::kSouthEast;
}

}  // namespace

LayerPlacement::~LayerPlacement() {
  if (monitor_ != nullptr) g_object_unref(monitor_);
}

void LayerPlacement::adopt(GtkWindow* window, int width, int height) {
  window_ = window;
  box_.width = width;
  box_.height = height;
  gtk_layer_init_for_window(window);
  gtk_layer_set_namespace(window, g_get_prgname());
  gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_TOP);
  // Other surfaces' reserved space (a bar) is respected; none is reserved.
  gtk_layer_set_exclusive_zone(window, 0);
  gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND);
  apply();
}

void LayerPlacement::release() {
  window_ = nullptr;
  drag_.reset();
}

GdkMonitor* LayerPlacement::monitor() const {
  if (monitor_ != nullptr) return monitor_;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || gdk_display_get_n_monitors(display) == 0) return nullptr;
  return gdk_display_get_monitor(display, 0);
}

GdkRectangle LayerPlacement::output_area() const {
  GdkRectangle area{0, 0, 0, 0};
  if (GdkMonitor* found = monitor()) gdk_monitor_get_geometry(found, &area);
  return area;
}

Point LayerPlacement::position() const {
  const GdkRectangle area = output_area();
  if (maximized_) return {area.x, area.y};
  return {area.x + box_.left, area.y + box_.top};
}

Size LayerPlacement::size() const {
  Size size{box_.width, box_.height};
  if (maximized_ && window_ != nullptr) gtk_window_get_size(window_, &size.width, &size.height);
  return size;
}

void LayerPlacement::resize(int width, int height) {
  box_.width = width;
  box_.height = height;
  maximized_ = false;
  apply();
}

void LayerPlacement::move_to(int x, int y) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return;
  if (GdkMonitor* found = gdk_display_get_monitor_at_point(display, x, y);
      found != nullptr && found != monitor_) {
    if (monitor_ != nullptr) g_object_unref(monitor_);
    monitor_ = GDK_MONITOR(g_object_ref(found));
  }
  const GdkRectangle area = output_area();
  box_.left = x - area.x;
  box_.top = y - area.y;
  apply();
}

void LayerPlacement::center() {
  const GdkRectangle area = output_area();
  box_ = centred(box_, area.width, area.height);
  apply();
}

void LayerPlacement::set_maximized(bool maximized) {
  maximized_ = maximized;
  apply();
}

// Anchored to all four edges the compositor gives it the output less what
// bars reserve: the work area. Otherwise to the top-left corner, by margins
// kept within the output.
void LayerPlacement::apply() {
  if (window_ == nullptr) return;
  gtk_layer_set_monitor(window_, monitor_);
  for (GtkLayerShellEdge edge : kEdges) gtk_layer_set_anchor(window_, edge, maximized_);
  gtk_layer_set_anchor(window_, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
  gtk_layer_set_anchor(window_, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
  if (maximized_) {
    for (GtkLayerShellEdge edge : kEdges) gtk_layer_set_margin(window_, edge, 0);
    // Any size the compositor gives.
    gtk_widget_set_size_request(GTK_WIDGET(window_), 1, 1);
    return;
  }
  gtk_widget_set_size_request(GTK_WIDGET(window_), box_.width, box_.height);
  const GdkRectangle area = output_area();
  box_ = kept_on_output(box_, area.width, area.height);
  gtk_layer_set_margin(window_, GTK_LAYER_SHELL_EDGE_LEFT, box_.left);
  gtk_layer_set_margin(window_, GTK_LAYER_SHELL_EDGE_TOP, box_.top);
}

// The pointer's next position is read against the surface's new place only
// once the compositor has it: committed now rather than at the next frame,
// so that hardly an event falls between.
void LayerPlacement::commit_now() {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  if (surface == nullptr || !GDK_IS_WAYLAND_WINDOW(surface)) return;
  if (wl_surface* wayland_surface = gdk_wayland_window_get_wl_surface(surface)) {
    wl_surface_commit(wayland_surface);
    wl_display_flush(gdk_wayland_display_get_wl_display(gdk_window_get_display(surface)));
  }
}

void LayerPlacement::note_press(double surface_x, double surface_y) {
  // Asked for at the first press: the seat may have had no pointer before.
  if (!relative_) {
    relative_ = RelativePointer::create(gdk_display_get_default());
    if (relative_) relative_->on_motion(on_relative_motion, this);
  }
  if (relative_) {
    press_ = PointerMark{relative_->total_x(), relative_->total_y()};
    return;
  }
  const Point origin = position();
  press_ = PointerMark{origin.x + surface_x, origin.y + surface_y};
}

void LayerPlacement::note_release() {
  press_.reset();
  drag_.reset();
}

std::optional<LayerPlacement::Drag> LayerPlacement::start_drag() const {
  // A click already over: the page asked too late for a drag.
  if (window_ == nullptr || maximized_ || !press_) return std::nullopt;
  Drag drag;
  drag.start = *press_;
  drag.box = box_;
  return drag;
}

void LayerPlacement::begin_move() { drag_ = start_drag(); }

void LayerPlacement::begin_resize(GdkWindowEdge edge, int min_width, int min_height) {
  drag_ = start_drag();
  if (!drag_) return;
  drag_->edge = edge_of(edge);
  drag_->min_width = min_width;
  drag_->min_height = min_height;
}

void LayerPlacement::on_relative_motion(void* data) {
  auto* self = static_cast<LayerPlacement*>(data);
  if (self->drag_) self->drag_to({self->relative_->total_x(), self->relative_->total_y()});
}

// Without relative motion the pointer's place on the desktop is read
// against where the surface was last asked to be.
bool LayerPlacement::follow_pointer(double surface_x, double surface_y) {
  if (!drag_ || window_ == nullptr) return false;
  if (!relative_) {
    const Point origin = position();
    drag_to({origin.x + surface_x, origin.y + surface_y});
  }
  return true;
}

void LayerPlacement::drag_to(const PointerMark& mark) {
  if (window_ == nullptr) return;
  box_ = dragged(drag_->box, drag_->edge, mark.x - drag_->start.x, mark.y - drag_->start.y,
                 drag_->min_width, drag_->min_height);
  apply();
  commit_now();
}

}  // namespace quorvelle::shell::wayland
