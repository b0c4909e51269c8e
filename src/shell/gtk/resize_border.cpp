/*
 * Turns pointer events on a surface into a resize cursor or the start of a window resize. Motion
 * and press events go through the same hit test, so the edge the cursor shows is the edge a press
 * there would drag. Nothing is remembered between events: the test asks the window and reads the
 * surface's size afresh.
 */
#include "shell/gtk/resize_border.h"

#include <optional>

namespace quorvelle::shell::gtk {
namespace {

constexpr double kBorder = 5;

// Corners are tested before sides, since a corner point also satisfies two side tests. With a
// width of 800, x = 4.9 is left and x = 795 is right.
std::optional<GdkWindowEdge> edge_at(const ResizableWindow* window, GtkWidget* surface, double x,
                                     double y) {
  if (!window->resizable_now()) return std::nullopt;
  const double width = gtk_widget_get_allocated_width(surface);
  const double height = gtk_widget_get_allocated_height(surface);
  const bool left = x < kBorder, right = x >= width - kBorder;
  const bool top = y < kBorder, bottom = y >= height - kBorder;
  if (top && left) return GDK_WINDOW_EDGE_NORTH_WEST;
  if (top && right) return GDK_WINDOW_EDGE_NORTH_EAST;
  if (bottom && left) return GDK_WINDOW_EDGE_SOUTH_WEST;
  if (bottom && right) return GDK_WINDOW_EDGE_SOUTH_EAST;
  if (top) return GDK_WINDOW_EDGE_NORTH;
  if (bottom) return GDK_WINDOW_EDGE_SOUTH;
  if (left) return GDK_WINDOW_EDGE_WEST;
  if (right) return GDK_WINDOW_EDGE_EAST;
  return std::nullopt;
}

const char* cursor_name(GdkWindowEdge edge) {
  switch (edge) {
    case GDK_WINDOW_EDGE_NORTH_WEST:
      return "nw-resize";
    case GDK_WINDOW_EDGE_NORTH_EAST:
      return "ne-resize";
    case GDK_WINDOW_EDGE_SOUTH_WEST:
      return "sw-resize";
    case GDK_WINDOW_EDGE_SOUTH_EAST:
      return "se-resize";
    case GDK_WINDOW_EDGE_NORTH:
      return "n-resize";
    case GDK_WINDOW_EDGE_SOUTH:
      return "s-resize";
    case GDK_WINDOW_EDGE_WEST:
      return "w-resize";
    default:
      return "e-resize";
  }
}

gboolean on_motion(GtkWidget* surface, GdkEventMotion* event, gpointer window) {
  const auto edge = edge_at(static_cast<ResizableWindow*>(window), surface, event->x, event->y);
  if (!edge) return FALSE;  // the page sets its own cursor
  GdkWindow* gdk_window = gtk_widget_get_window(surface);
  GdkCursor* cursor =
      gdk_cursor_new_from_name(gdk_window_get_display(gdk_window), cursor_name(*edge));
  gdk_window_set_cursor(gdk_window, cursor);
  // GDK's window holds its own reference, so ours is dropped here. The cursor is null when the
  // theme has no such name, and must not be unreferenced then.
  if (cursor != nullptr) g_object_unref(cursor);
  return TRUE;
}

gboolean on_press(GtkWidget* surface, GdkEventButton* event, gpointer window) {
  // GDK reports a double click as an extra event on this same signal; the type test stops it from
  // starting a second resize.
  if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return FALSE;
  auto* resized = static_cast<ResizableWindow*>(window);
  const auto edge = edge_at(resized, surface, event->x, event->y);
  if (!edge) return FALSE;
  resized->begin_resize(*edge, *event);
  return TRUE;
}

}  // namespace

// The signals keep `window` as a bare pointer, so it must outlive these connections.
void attach_resize_border(ResizableWindow* window, GtkWidget* surface) {
  gtk_widget_add_events(surface, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK);
  g_signal_connect(surface, "motion-notify-event", G_CALLBACK(on_motion), window);
  g_signal_connect(surface, "button-press-event", G_CALLBACK(on_press), window);
}

}  // namespace quorvelle::shell::gtk
