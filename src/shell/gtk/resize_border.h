// Resizing a frameless window from its edges.
#pragma once

#include <gtk/gtk.h>

namespace quorvelle::shell::gtk {

// Within a thin border along the window's edges (5 logical pixels, so 5 times
// the scale factor on screen) over `surface`, shows the resize cursor and
// starts the window manager's resize on a primary-button press. Elsewhere the
// events go on to `surface` untouched. Off while the window is maximised.
void attach_resize_border(GtkWindow* window, GtkWidget* surface);

}  // namespace quorvelle::shell::gtk
