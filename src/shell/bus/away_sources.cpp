/*
 * Watches for sleep, screen lock and idle time over the system and session buses, and reports each
 * change to one handler. start asks for both buses, and each one's arrival sets up the signals and
 * calls that depend on it. Every pending answer is counted by probe_started and ended by
 * probe_done; at zero, one line names the sources in use. Callbacks hold a plain pointer to the
 * object, so those of calls check for cancellation before using it, and the destructor
 * unsubscribes those of signals.
 */
#include "shell/bus/away_sources.h"
#include "i18n/translations.h"
#include "shell/bus/bus_calls.h"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <algorithm>

namespace quorvelle::shell::bus {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kScreenSaver = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";
// logind lets a delay inhibitor hold sleep back 5 s by default; the page
// needs a few milliseconds, and the machine sleeps at this at the latest.
constexpr guint kSleepLimitMs = 4000;

// g_error_matches takes a null error as no match, so this is false after a success.
bool cancelled(GError* error) { return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

}  // namespace

AwaySources::AwaySources(AwayHandler handler)
    : handler_(std::move(handler)), cancellable_(g_cancellable_new()) {}

AwaySources::~AwaySources() {
  // Pending calls still run their callbacks later, after this object is gone; the cancelled error
  // is what tells them not to touch it.
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  idle_.reset();
  // The timer's callback holds a pointer to this object, so it must not outlive it.
  if (sleep_limit_ != 0) g_source_remove(sleep_limit_);
  if (inhibitor_ >= 0) close(inhibitor_);
  // The connections are released only after this, as unsubscribing needs them. With no bus the
  // list is empty, so a null connection is never passed.
  for (guint id : system_signals_) g_dbus_connection_signal_unsubscribe(system_, id);
  for (guint id : session_signals_) g_dbus_connection_signal_unsubscribe(session_, id);
  if (system_ != nullptr) g_object_unref(system_);
  if (session_ != nullptr) g_object_unref(session_);
}

void AwaySources::start() {
  // Counted before the call is made, so the count already covers both buses when the first of them
  // answers.
  probe_started();
  g_bus_get(G_BUS_TYPE_SYSTEM, cancellable_, on_system_bus, this);
  probe_started();
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_, on_session_bus, this);
}

void AwaySources::on_system_bus(GObject*, GAsyncResult* result, gpointer data) {
  bool gone = false;
  GDBusConnection* bus = finish_bus_get(result, &gone);
  // After a cancellation `data` may point to a destroyed object, so this comes before the cast and
  // any use of it.
  if (gone) return;
  auto* sources = static_cast<AwaySources*>(data);
  if (bus == nullptr) {
    // An empty name ends the probe without listing a source.
    sources->probe_done("");
    return;
  }
  sources->system_ = bus;
  sources->watch_sleep();
  sources->find_session();
  // Ended only after the calls above have counted their own probes: with both buses pending, 2
  // becomes 4 and then 3. Ending it first could reach zero and print the line too early.
  sources->probe_done("");
}

void AwaySources::on_session_bus(GObject*, GAsyncResult* result, gpointer data) {
  bool gone = false;
  GDBusConnection* bus = finish_bus_get(result, &gone);
  if (gone) return;
  auto* sources = static_cast<AwaySources*>(data);
  sources->session_ = bus;
  if (bus != nullptr) sources->watch_screen_saver();
  sources->probe_started();
  // Made even without a session bus, in which case it is given a null one. Its second callback
  // ends the probe started just above.
  sources->idle_ = std::make_unique<IdleWatch>(
      bus,
      [sources](bool idle, std::int64_t at_ms) {
        // Idle changes carry the time IdleWatch gives; sleep and lock changes are dated when they
        // are heard.
        sources->handler_(AwayChange{AwayCause::kIdle, idle, at_ms});
      },
      [sources](const std::string& source) {
        sources->probe_done(source.empty() ? "" : "idle from " + source);
      });
  sources->idle_->start();
  sources->probe_done("");
}

// ----- Sleep -----

void AwaySources::watch_sleep() {
  system_signals_.push_back(g_dbus_connection_signal_subscribe(
      system_, kLogind, kManager, "PrepareForSleep", kLogindPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
         GVariant* parameters, gpointer data) {
        // g_variant_get needs a value that matches its format, so a signal of another shape is
        // dropped first.
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
        gboolean starting = FALSE;
        g_variant_get(parameters, "(b)", &starting);
        static_cast<AwaySources*>(data)->sleeping(starting != FALSE);
      },
      this, nullptr));
  // Counted here rather than in take_inhibitor, which runs again after each waking; sleep_probed_
  // makes sure that only the first answer ends this probe.
  probe_started();
  take_inhibitor();
}

void AwaySources::take_inhibitor() {
  // logind holds sleep back for as long as the file descriptor in the reply stays open, so closing
  // it is the way to let the machine sleep.
  g_dbus_connection_call_with_unix_fd_list(
      system_, kLogind, kLogindPath, kManager, "Inhibit",
      g_variant_new("(ssss)", "sleep", "Quorvelle", tr("Saving your tasks before sleep"), "delay"),
      G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        g_autoptr(GError) error = nullptr;
        g_autoptr(GUnixFDList) fds = nullptr;
        g_autoptr(GVariant) reply = g_dbus_connection_call_with_unix_fd_list_finish(
            G_DBUS_CONNECTION(source), &fds, result, &error);
        if (cancelled(error)) return;
        auto* sources = static_cast<AwaySources*>(data);
        if (reply != nullptr) {
          gint32 index = -1;
          g_variant_get(reply, "(h)", &index);
          // The reply holds an index into the descriptor list, not a descriptor.
          // g_unix_fd_list_get returns a duplicate that this object must close, or -1 on failure,
          // which here means no inhibitor.
          if (fds != nullptr) sources->inhibitor_ = g_unix_fd_list_get(fds, index, nullptr);
        }
        if (!sources->sleep_probed_) {
          sources->sleep_probed_ = true;
          sources->probe_done(sources->inhibitor_ >= 0 ? "sleep from logind" : "");
        }
      },
      this);
}

// Going to sleep: the page hears of it and, once it has saved, lets it
// (or the limit does). Waking: the page hears of it, and the inhibitor is
// taken again for the next sleep.
void AwaySources::sleeping(bool starting) {
  // A repeated signal is dropped, so the handler hears only real changes and a second start sets
  // no second timer.
  if (starting == asleep_) return;
  asleep_ = starting;
  handler_(AwayChange{AwayCause::kSleep, starting, now_ms()});
  if (starting) {
    // Without an inhibitor there is nothing to let go, so no time limit is needed either.
    if (inhibitor_ < 0) return;
    sleep_limit_ = g_timeout_add(
        kSleepLimitMs,
        [](gpointer data) -> gboolean {
          auto* sources = static_cast<AwaySources*>(data);
          // Returning G_SOURCE_REMOVE ends the timer, so its id is cleared first and
          // release_inhibitor doesn't try to remove it too.
          sources->sleep_limit_ = 0;
          sources->release_inhibitor();
          return G_SOURCE_REMOVE;
        },
        this);
    return;
  }
  // If the page never answered, the old descriptor may still be open and the timer set. Both are
  // cleared before a new inhibitor is asked for, whose descriptor would otherwise overwrite the
  // old one and leak it.
  release_inhibitor();
  take_inhibitor();
}

void AwaySources::ready_for_sleep() {
  // An answer that comes after waking is ignored; it would otherwise give up the inhibitor meant
  // for the next sleep.
  if (asleep_) release_inhibitor();
}

// Can be called repeatedly, as the page's answer, the time limit and waking may all lead here:
// each part is reset once it is done.
void AwaySources::release_inhibitor() {
  if (sleep_limit_ != 0) {
    g_source_remove(sleep_limit_);
    sleep_limit_ = 0;
  }
  if (inhibitor_ >= 0) {
    close(inhibitor_);
    inhibitor_ = -1;
  }
}

// ----- Lock -----

// This process's own session: "auto" would name it too, but sends no
// signal when its properties change.
void AwaySources::find_session() {
  // This probe spans two calls: it ends below when no session is found, otherwise with the answer
  // in watch_session_lock.
  probe_started();
  g_dbus_connection_call(
      system_, kLogind, kLogindPath, kManager, "GetSessionByPID",
      g_variant_new("(u)", static_cast<guint32>(getpid())), G_VARIANT_TYPE("(o)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        bool gone = false;
        g_autoptr(GVariant) reply = finish_call(source, result, &gone);
        if (gone) return;
        auto* sources = static_cast<AwaySources*>(data);
        if (reply == nullptr) {
          sources->probe_done("");
          return;
        }
        const gchar* path = nullptr;
        // "&o" borrows the string from the reply, which lives until this callback returns;
        // watch_session_lock receives its own copy.
        g_variant_get(reply, "(&o)", &path);
        sources->watch_session_lock(path);
      },
      this);
}

void AwaySources::watch_session_lock(const std::string& path) {
  // Subscribed before the present value is asked for, so a change between the two is not missed.
  // The last match argument limits it to properties of the session interface.
  system_signals_.push_back(g_dbus_connection_signal_subscribe(
      system_, kLogind, kProperties, "PropertiesChanged", path.c_str(), kSession,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
         GVariant* parameters, gpointer data) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
        g_autoptr(GVariant) changed = g_variant_get_child_value(parameters, 1);
        gboolean locked = FALSE;
        // Other properties change through the same signal; when LockedHint is absent or not a
        // boolean, the lock state stays as it is.
        if (g_variant_lookup(changed, "LockedHint", "b", &locked)) {
          auto* sources = static_cast<AwaySources*>(data);
          sources->lock_changed(&sources->session_locked_, locked != FALSE);
        }
      },
      this, nullptr));
  g_dbus_connection_call(
      system_, kLogind, path.c_str(), kProperties, "Get",
      g_variant_new("(ss)", kSession, "LockedHint"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        bool gone = false;
        g_autoptr(GVariant) reply = finish_call(source, result, &gone);
        if (gone) return;
        auto* sources = static_cast<AwaySources*>(data);
        if (reply != nullptr) {
          g_autoptr(GVariant) value = nullptr;
          g_variant_get(reply, "(v)", &value);
          // The reply wraps a value of any type, so its type is checked before it is read as a
          // boolean.
          if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
            sources->lock_changed(&sources->session_locked_, g_variant_get_boolean(value));
          }
        }
        sources->probe_done(reply != nullptr ? "lock from logind" : "");
      },
      this);
}

void AwaySources::watch_screen_saver() {
  // The null sender and path match this signal from whichever service and object sends it, while
  // the call below asks one fixed name and path.
  session_signals_.push_back(g_dbus_connection_signal_subscribe(
      session_, nullptr, kScreenSaver, "ActiveChanged", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
         GVariant* parameters, gpointer data) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
        gboolean active = FALSE;
        g_variant_get(parameters, "(b)", &active);
        auto* sources = static_cast<AwaySources*>(data);
        sources->lock_changed(&sources->screen_saver_active_, active != FALSE);
      },
      this, nullptr));
  probe_started();
  // The flag keeps the call from launching a screen saver service; where none runs, the call fails
  // and the probe ends with no source.
  g_dbus_connection_call(
      session_, kScreenSaver, kScreenSaverPath, kScreenSaver, "GetActive", nullptr,
      G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        bool gone = false;
        g_autoptr(GVariant) reply = finish_call(source, result, &gone);
        if (gone) return;
        auto* sources = static_cast<AwaySources*>(data);
        if (reply != nullptr) {
          gboolean active = FALSE;
          g_variant_get(reply, "(b)", &active);
          sources->lock_changed(&sources->screen_saver_active_, active != FALSE);
        }
        sources->probe_done(reply != nullptr ? "lock from the screen saver" : "");
      },
      this);
}

// Locked while either source says so.
void AwaySources::lock_changed(bool* source, bool locked) {
  *source = locked;
  // With the session locked and the screen saver then active, the second report changes nothing.
  // Unlocking the session alone keeps this true, and the handler hears of the unlock only when the
  // screen saver ends as well.
  const bool now_locked = session_locked_ || screen_saver_active_;
  if (now_locked == locked_) return;
  locked_ = now_locked;
  handler_(AwayChange{AwayCause::kLock, now_locked, now_ms()});
}

void AwaySources::probe_done(const std::string& in_use) {
  if (!in_use.empty()) in_use_.push_back(in_use);
  // Only the probe that brings the count to zero goes on, and told_ keeps the line from being
  // printed twice.
  if (--probes_ > 0 || told_) return;
  told_ = true;
  // Always in one order, whichever service answered first.
  std::stable_sort(in_use_.begin(), in_use_.end(), [](const std::string& a, const std::string& b) {
    auto rank = [](const std::string& source) {
      return source.starts_with("sleep") ? 0 : source.starts_with("lock") ? 1 : 2;
    };
    return rank(a) < rank(b);
  });
  std::string line = "Time away is noticed through: ";
  // Each source brings its own comma: with sleep and lock from logind the line ends "sleep from
  // logind, lock from logind, and clock jumps".
  for (const std::string& source : in_use_) line += source + ", ";
  line += in_use_.empty() ? "clock jumps alone" : "and clock jumps";
  g_printerr("%s\n", line.c_str());
}

}  // namespace quorvelle::shell::bus
