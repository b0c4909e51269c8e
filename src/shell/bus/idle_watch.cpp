/*
 * Finds one source of idle time and reports through changed_ when idleness begins and ends.
 * start() sets off a chain in which a failed attempt starts the next, until a source is adopted or
 * none is left, and chosen_ hears the outcome. GNOME's monitor drives it by signals: the idle
 * watch fires, the idle time is fetched, and a user-active watch is then set to catch the return.
 * The other sources are read on a timer and judged in polled(). Both ways keep the state last
 * reported in idle_.
 */
#include "shell/bus/idle_watch.h"

#include "shell/bus/bus_calls.h"

#include <X11/extensions/scrnsaver.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>

namespace quorvelle::shell::bus {
namespace {

// Serves as both the bus name and the interface name in the calls below, as kScreenSaverName does
// for its own.
constexpr const char* kMutterName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kMutterPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kScreenSaverName = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";
// Polled sources are read this often: idle is noticed within it, and the
// input that ends it is dated exactly (now less the idle time read).
constexpr guint kPollSeconds = 5;

}  // namespace

IdleWatch::IdleWatch(GDBusConnection* session, Changed changed, Chosen chosen)
    : session_(session != nullptr ? G_DBUS_CONNECTION(g_object_ref(session)) : nullptr),
      changed_(std::move(changed)),
      chosen_(std::move(chosen)),
      cancellable_(g_cancellable_new()) {}

IdleWatch::~IdleWatch() {
  // A cancelled call still runs its callback later, from the main loop, when this object may be
  // gone. The callbacks therefore return on `gone` or on a null reply before they touch `data`,
  // which is a bare pointer to it.
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  // GLib's source and subscription ids are never 0, so 0 means that this one was not set up.
  if (poll_ != 0) g_source_remove(poll_);
  if (session_ != nullptr) {
    if (signal_ != 0) g_dbus_connection_signal_unsubscribe(session_, signal_);
    g_object_unref(session_);
  }
}

void IdleWatch::start() {
  if (session_ == nullptr) {
    try_x11();
    return;
  }
  try_mutter();
}

// GNOME: watches that fire, no polling. An idle watch fires after a minute
// without input; a user-active watch (one shot) at the next input.
void IdleWatch::try_mutter() {
  // Without auto-start, asking launches no service: a desktop that lacks this monitor gives an
  // error, and the chain moves on. A monitor that doesn't answer holds it up for 2 seconds at
  // most.
  g_dbus_connection_call(
      session_, kMutterName, kMutterPath, kMutterName, "AddIdleWatch",
      g_variant_new("(t)", static_cast<guint64>(kIdleAfterMs)), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        bool gone = false;
        g_autoptr(GVariant) reply = finish_call(source, result, &gone);
        if (gone) return;
        auto* watch = static_cast<IdleWatch*>(data);
        if (reply == nullptr) {
          watch->try_screen_saver();
          return;
        }
        // The id is kept because WatchFired carries nothing else to tell one watch from another.
        g_variant_get(reply, "(u)", &watch->idle_watch_);
        watch->signal_ = g_dbus_connection_signal_subscribe(
            watch->session_, kMutterName, kMutterName, "WatchFired", kMutterPath, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
               GVariant* parameters, gpointer data) {
              // g_variant_get() requires the format to match the value's type, so a signal of
              // another shape is dropped first.
              if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(u)"))) return;
              std::uint32_t id = 0;
              g_variant_get(parameters, "(u)", &id);
              static_cast<IdleWatch*>(data)->mutter_fired(id);
            },
            watch, nullptr);
        watch->chosen_("GNOME's idle monitor");
      },
      this);
}

void IdleWatch::mutter_fired(std::uint32_t id) {
  // The idle watch stays in place and its id serves for the next idle spell too. The user-active
  // one is spent once it fires, so its id is cleared and a new watch is requested in each spell.
  if (id == idle_watch_ && !idle_) {
    mutter_idle_since();
  } else if (id == active_watch_ && idle_) {
    idle_ = false;
    active_watch_ = 0;
    changed_(false, now_ms());
  }
}

// Idle began at the last input: now less the idle time the monitor reports.
void IdleWatch::mutter_idle_since() {
  g_dbus_connection_call(
      session_, kMutterName, kMutterPath, kMutterName, "GetIdletime", nullptr,
      G_VARIANT_TYPE("(t)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        bool gone = false;
        g_autoptr(GVariant) reply = finish_call(source, result, &gone);
        if (gone) return;
        auto* watch = static_cast<IdleWatch*>(data);
        // Stands if the call fails: the watch fires after this long without input, so the
        // threshold is a close estimate.
        guint64 idle_ms = static_cast<guint64>(kIdleAfterMs);
        if (reply != nullptr) {
          g_variant_get(reply, "(t)", &idle_ms);
        }
        watch->idle_ = true;
        // With a clock of 1,000,060,250 ms and 60,250 ms idle, idleness is dated 1,000,000,000.
        watch->changed_(true, now_ms() - static_cast<std::int64_t>(idle_ms));
        // Comes after idle_ is set, since mutter_fired() heeds the user-active watch only while
        // idle.
        watch->add_active_watch();
      },
      this);
}

void IdleWatch::add_active_watch() {
  g_dbus_connection_call(
      session_, kMutterName, kMutterPath, kMutterName, "AddUserActiveWatch", nullptr,
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        bool gone = false;
        g_autoptr(GVariant) reply = finish_call(source, result, &gone);
        if (reply == nullptr) return;
        g_variant_get(reply, "(u)", &static_cast<IdleWatch*>(data)->active_watch_);
      },
      this);
}

// KDE and others: the session's idle time, polled. It is counted in
// milliseconds there.
void IdleWatch::try_screen_saver() {
  // This first call only tests that the service answers. Its value is dropped, and the first
  // reading that counts comes from the timer.
  g_dbus_connection_call(
      session_, kScreenSaverName, kScreenSaverPath, kScreenSaverName, "GetSessionIdleTime", nullptr,
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        bool gone = false;
        g_autoptr(GVariant) reply = finish_call(source, result, &gone);
        if (gone) return;
        auto* watch = static_cast<IdleWatch*>(data);
        if (reply == nullptr) {
          watch->try_x11();
          return;
        }
        watch->use_polling("the session's screen saver");
      },
      this);
}

// A plain X11 session only: under XWayland the extension sees no input
// given to Wayland windows, and would call a busy user idle.
void IdleWatch::try_x11() {
  GdkDisplay* display = gdk_display_get_default();
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  int event_base = 0;
  int error_base = 0;
  // The order matters: the display has to be known to be an X11 one before its X display is taken.
  // An empty WAYLAND_DISPLAY counts as unset.
  if (display != nullptr && GDK_IS_X11_DISPLAY(display) && (wayland == nullptr || *wayland == 0) &&
      XScreenSaverQueryExtension(gdk_x11_display_get_xdisplay(display), &event_base, &error_base)) {
    // Set before polling starts, because the timer looks at it on each tick to choose between Xlib
    // and the bus.
    x11_ = true;
    use_polling("the X11 screen saver extension");
    return;
  }
  // The end of the chain: no source was found, so changed_ is never called.
  chosen_("");
}

void IdleWatch::use_polling(const std::string& source) {
  poll_ = g_timeout_add_seconds(
      kPollSeconds,
      [](gpointer data) -> gboolean {
        auto* watch = static_cast<IdleWatch*>(data);
        if (watch->x11_) {
          XScreenSaverInfo* info = XScreenSaverAllocInfo();
          Display* x = gdk_x11_display_get_xdisplay(gdk_display_get_default());
          if (info != nullptr && XScreenSaverQueryInfo(x, DefaultRootWindow(x), info)) {
            watch->polled(static_cast<std::int64_t>(info->idle));
          }
          // Freed whether or not the query worked; a failed query just skips this tick.
          if (info != nullptr) XFree(info);
          return G_SOURCE_CONTINUE;
        }
        g_dbus_connection_call(
            watch->session_, kScreenSaverName, kScreenSaverPath, kScreenSaverName,
            "GetSessionIdleTime", nullptr, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
            2000, watch->cancellable_,
            [](GObject* source, GAsyncResult* result, gpointer data) {
              bool gone = false;
              g_autoptr(GVariant) reply = finish_call(source, result, &gone);
              // A failed reading is skipped and leaves last_idle_ms_ alone, so the next good one
              // is compared with the last good one.
              if (reply == nullptr) return;
              guint32 idle_ms = 0;
              g_variant_get(reply, "(u)", &idle_ms);
              static_cast<IdleWatch*>(data)->polled(idle_ms);
            },
            watch);
        return G_SOURCE_CONTINUE;
      },
      this);
  chosen_(source);
}

// Readings of 55,000, 60,000, 65,000 and 2,000 ms report idle at the second, dated 60,000 ms back,
// and its end at the fourth, dated 2,000 ms back.
void IdleWatch::polled(std::int64_t idle_ms) {
  const std::int64_t last_input = now_ms() - idle_ms;
  if (!idle_ && idle_ms >= kIdleAfterMs) {
    idle_ = true;
    changed_(true, last_input);
  } else if (idle_ && idle_ms < last_idle_ms_) {
    idle_ = false;
    changed_(false, last_input);
  }
  // Updated on every reading, idle or not, so that the comparison above is with the latest one.
  last_idle_ms_ = idle_ms;
}

}  // namespace quorvelle::shell::bus
