/*
 * Tells the host when other windows start or stop hiding the program's window completely, on X11
 * displays only. Changes to the root's stacking list, to windows above ours and to our own window
 * all lead to look_again, which folds a burst of them into one idle check. That check,
 * covered_now, reads the whole situation afresh from the X server, and the callback runs only if
 * the answer differs from the last one. Along the way it keeps watched_ in step with the windows
 * above ours, and the event filter uses that set to tell which events matter.
 */
#include "shell/gtk/cover_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

#include <optional>
#include <vector>

#include "shell/window_cover.h"

namespace quorvelle::shell::gtk {
namespace {

// More windows than any desktop has; the rest of a longer list is ignored.
constexpr long kMostWindows = 4096;

// A window property of 32-bit items (X11 hands them over as longs).
std::vector<unsigned long> property(Display* display, ::Window window, Atom name, Atom type) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  // A missing property, one of another type and a failed request all end as an empty list, so
  // callers need no error path.
  if (XGetWindowProperty(display, window, name, 0, kMostWindows, False, type, &actual, &format,
                         &count, &left, &data) == Success &&
      data != nullptr && actual == type && format == 32) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    items.assign(values, values + count);
  }
  if (data != nullptr) XFree(data);
  return items;
}

// A window's attributes, and where it lies on the screen: the attributes
// place it in its parent, for a managed window the window manager's frame.
struct Placed {
  XWindowAttributes attributes{};
  ScreenRect rect;
};

// Gives nullopt when the window can't be read; callers need an X error trap around it, as the
// window may already be gone. Translating the window's own corner (0, 0) gives root coordinates: a
// client at (4, 30) inside a frame at (100, 50) comes out at (104, 80), where its attributes alone
// would say (4, 30).
std::optional<Placed> placed(Display* display, ::Window window, ::Window root) {
  Placed found;
  ::Window child = 0;
  int x = 0;
  int y = 0;
  if (XGetWindowAttributes(display, window, &found.attributes) == 0 ||
      XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child) == 0) {
    return std::nullopt;
  }
  found.rect = {x, y, found.attributes.width, found.attributes.height};
  return found;
}

}  // namespace

CoverWatch::CoverWatch(GdkDisplay* display, Changed changed) : changed_(std::move(changed)) {
  // display_ stays null on other displays; attach and the destructor test it, so nothing is hooked
  // up or reported there.
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
  gdk_display_ = display;
  display_ = gdk_x11_display_get_xdisplay(display);
  root_ = DefaultRootWindow(display_);
  stacking_ = XInternAtom(display_, "_NET_CLIENT_LIST_STACKING", False);
  wm_state_ = XInternAtom(display_, "_NET_WM_STATE", False);
  hidden_ = XInternAtom(display_, "_NET_WM_STATE_HIDDEN", False);
  opacity_ = XInternAtom(display_, "_NET_WM_WINDOW_OPACITY", False);
  // Added to what GDK itself selected on the root window, which its own
  // record of the root's events may not hold.
  XWindowAttributes root_attributes{};
  if (XGetWindowAttributes(display_, root_, &root_attributes) != 0) {
    // XSelectInput replaces this connection's whole mask, so the present one must be kept in it or
    // GDK would stop getting its root events.
    XSelectInput(display_, root_, root_attributes.your_event_mask | PropertyChangeMask);
  }
  // Every window's events: those of the other programs' windows reach GDK
  // but no widget.
  gdk_window_add_filter(nullptr, on_x_event, this);
}

CoverWatch::~CoverWatch() {
  attach(nullptr);
  if (display_ == nullptr) return;
  gdk_window_remove_filter(nullptr, on_x_event, this);
  // A queued check holds a bare pointer to this object and must not outlive it.
  if (pending_ != 0) g_source_remove(pending_);
  gdk_x11_display_error_trap_push(gdk_display_);
  for (XId window : watched_) XSelectInput(display_, window, NoEventMask);
  gdk_x11_display_error_trap_pop_ignored(gdk_display_);
}

void CoverWatch::attach(GtkWindow* window) {
  // The weak pointer sets window_ to null when the window is destroyed, so handlers are only
  // disconnected from a window that still exists.
  if (window_ != nullptr) {
    for (gulong& handler : handlers_) g_signal_handler_disconnect(window_, handler);
    g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  }
  window_ = display_ != nullptr ? window : nullptr;
  if (window_ == nullptr) return;
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  const char* signals[] = {"configure-event", "map-event", "unmap-event"};
  for (int i = 0; i < 3; ++i) {
    handlers_[i] = g_signal_connect(window_, signals[i], G_CALLBACK(on_own_change), this);
  }
  look_again();
}

GdkFilterReturn CoverWatch::on_x_event(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  auto* self = static_cast<CoverWatch*>(data);
  const XEvent& event = *static_cast<XEvent*>(xevent);
  switch (event.type) {
    case PropertyNotify: {
      const Atom atom = event.xproperty.atom;
      if (event.xproperty.window == self->root_) {
        if (atom == self->stacking_) self->look_again();
      } else if ((atom == self->wm_state_ || atom == self->opacity_) &&
                 self->watched_.contains(event.xproperty.window)) {
        self->look_again();
      }
      break;
    }
    case ConfigureNotify:
    case MapNotify:
    case UnmapNotify:
      // For these events xany.window is the window the event was selected on, so copies that
      // arrive through the root don't match.
      if (self->watched_.contains(event.xany.window)) self->look_again();
      break;
    case DestroyNotify:
      // Forgetting the id here also lets a later window that gets the same id be subscribed anew.
      if (self->watched_.erase(event.xdestroywindow.window) > 0) self->look_again();
      break;
    default:
      break;
  }
  return GDK_FILTER_CONTINUE;
}

gboolean CoverWatch::on_own_change(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<CoverWatch*>(data)->look_again();
  return FALSE;
}

void CoverWatch::look_again() {
  if (pending_ != 0) return;
  pending_ = g_idle_add(
      [](gpointer data) -> gboolean {
        auto* self = static_cast<CoverWatch*>(data);
        // Cleared before the check, so a change that arrives during the callback can queue another
        // one.
        self->pending_ = 0;
        const bool covered = self->covered_now();
        if (covered != self->covered_) {
          self->covered_ = covered;
          self->changed_(covered);
        }
        return G_SOURCE_REMOVE;
      },
      this);
}

bool CoverWatch::covered_now() {
  if (window_ == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(window_))) return false;
  GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window_));
  if (own == nullptr) return false;
  const ::Window ours = gdk_x11_window_get_xid(own);
  // Any window may go while it is asked about.
  gdk_x11_display_error_trap_push(gdk_display_);
  bool covered = false;
  std::unordered_set<XId> still_above;
  const std::optional<Placed> own_place = placed(display_, ours, root_);
  if (own_place && own_place->attributes.map_state == IsViewable) {
    // Bottom to top: what comes after ours is above it.
    const std::vector<unsigned long> stacking = property(display_, root_, stacking_, XA_WINDOW);
    std::vector<WindowAbove> above;
    bool past_ours = false;
    // With a list of A, ours, B, C, only B and C are examined. If ours isn't listed, past_ours
    // stays false and the answer is not covered.
    for (unsigned long item : stacking) {
      const auto other = static_cast<::Window>(item);
      if (other == ours) {
        past_ours = true;
        continue;
      }
      if (!past_ours) continue;
      still_above.insert(other);
      // The program's own windows (a dialog) are GDK's: their events come anyway.
      const bool own_window = gdk_x11_window_lookup_for_display(gdk_display_, other) != nullptr;
      // Events are selected before the window's state is read, so a change just after the reading
      // still brings a new check.
      if (!own_window && watched_.insert(other).second) {
        XSelectInput(display_, other, StructureNotifyMask | PropertyChangeMask);
      }
      const std::optional<Placed> other_place = placed(display_, other, root_);
      if (!other_place) continue;
      const XWindowAttributes& seen = other_place->attributes;
      WindowAbove record;
      record.rect = other_place->rect;
      // An InputOnly window draws nothing, so it can't hide ours.
      record.shown = seen.map_state == IsViewable && seen.c_class == InputOutput;
      for (unsigned long state : property(display_, other, wm_state_, XA_ATOM)) {
        if (static_cast<Atom>(state) == hidden_) record.shown = false;
      }
      // A visual with alpha, an opacity below full, or a shape may let ours show through.
      record.opaque = seen.depth != 32;
      const std::vector<unsigned long> opacity = property(display_, other, opacity_, XA_CARDINAL);
      // Only the low 32 bits count, since a 64-bit long may carry sign bits above them: 0xffffffff
      // is full opacity, 0x7fffffff is not. Without the property the window counts as fully
      // opaque.
      if (!opacity.empty() && (opacity.front() & 0xffffffffUL) != 0xffffffffUL) {
        record.opaque = false;
      }
      Bool bounding_shaped = False;
      Bool clip_shaped = False;
      int ignored = 0;
      unsigned int unsigned_ignored = 0;
      if (XShapeQueryExtents(display_, other, &bounding_shaped, &ignored, &ignored,
                             &unsigned_ignored, &unsigned_ignored, &clip_shaped, &ignored, &ignored,
                             &unsigned_ignored, &unsigned_ignored) != 0 &&
          bounding_shaped) {
        record.opaque = false;
      }
      above.push_back(record);
    }
    if (past_ours) covered = fully_covered(own_place->rect, above);
  }
  // Windows no longer above ours aren't followed any more.
  for (auto it = watched_.begin(); it != watched_.end();) {
    // A window lowered beneath ours leaves the set and its events are switched off; if it rises
    // again, the insertion above selects them anew.
    if (still_above.contains(*it)) {
      ++it;
    } else {
      XSelectInput(display_, *it, NoEventMask);
      it = watched_.erase(it);
    }
  }
  gdk_x11_display_error_trap_pop_ignored(gdk_display_);
  return covered;
}

}  // namespace quorvelle::shell::gtk
