// Resizing a frameless window from its edges.
#pragma once

#include <gtk/gtk.h>

namespace quorvelle::shell::gtk {

// What the border asks of the window it resizes, which may change toplevel
// while the border stays on the same surface.
class ResizableWindow {
 public:
  virtual bool resizable_now() const = 0;
  // The primary button went down on `edge`.
  virtual void begin_resize(GdkWindowEdge edge, const GdkEventButton& press) = 0;

 protected:
  ~ResizableWindow() = default;
};

// Within a thin border along the window's edges (5 logical pixels, so 5 times
// the scale factor on screen) over `surface`, shows the resize cursor and
// starts a resize on a primary-button press. Elsewhere the events go on to
// `surface` untouched. Off while the window isn't resizable (maximised).
void attach_resize_border(ResizableWindow* window, GtkWidget* surface);

}  // namespace quorvelle::shell::gtk
