// Whether other windows hide all of the program's window, on X11: a
// full-screen video or game, or another window kept above. The X server's
// own visibility events say so only where nothing composites the screen,
// so this reads the window manager's stacking order and the windows above
// ours (see window_cover.h), again whenever the order changes or one of
// those windows moves, changes size, state or opacity, or comes and goes.
// Nothing is asked while nothing changes.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <unordered_set>

// Xlib's own header defines names (Status, Window) that clash with the shell's.
struct _XDisplay;

namespace quorvelle::shell::gtk {

class CoverWatch {
 public:
  // Called on the main thread each time the answer changes.
  using Changed = std::function<void(bool covered)>;

  // Watches nothing where the display isn't X11.
  CoverWatch(GdkDisplay* display, Changed changed);
  ~CoverWatch();
  CoverWatch(const CoverWatch&) = delete;
  CoverWatch& operator=(const CoverWatch&) = delete;

  // The program's window, watched from now on.
  void attach(GtkWindow* window);

 private:
  static GdkFilterReturn on_x_event(GdkXEvent* xevent, GdkEvent* event, gpointer data);
  static gboolean on_own_change(GtkWidget* widget, GdkEvent* event, gpointer data);
  // Asks again once the events of this moment are in.
  void look_again();
  bool covered_now();

  // X11 window ids and atoms, as Xlib types them.
  using XId = unsigned long;

  GdkDisplay* gdk_display_ = nullptr;
  _XDisplay* display_ = nullptr;
  XId root_ = 0;
  XId stacking_ = 0;
  XId wm_state_ = 0;
  XId hidden_ = 0;
  XId opacity_ = 0;
  Changed changed_;
  GtkWindow* window_ = nullptr;
  gulong handlers_[3] = {0, 0, 0};
  // The windows above ours whose moves and changes are followed.
  std::unordered_set<XId> watched_;
  guint pending_ = 0;
  bool covered_ = false;
};

}  // namespace quorvelle::shell::gtk
