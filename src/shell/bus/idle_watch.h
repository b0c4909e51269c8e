// Whether the user is idle at the desktop: no input to any window, not only
// to ours. Asks, in this order, GNOME's idle monitor, the session's
// org.freedesktop.ScreenSaver, and on a plain X11 session the X screen
// saver extension; the first that answers is used, and none when none does.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <string>

namespace quorvelle::shell::bus {

class IdleWatch {
 public:
  // Idle began (at the last input) or ended (at the new input), wall-clock ms.
  using Changed = std::function<void(bool idle, std::int64_t at_ms)>;
  // The source in use, or "" for none; once, when that is known.
  using Chosen = std::function<void(const std::string& source)>;

  // No input for this long is idle.
  static constexpr std::int64_t kIdleAfterMs = 60'000;

  IdleWatch(GDBusConnection* session, Changed changed, Chosen chosen);
  ~IdleWatch();
  IdleWatch(const IdleWatch&) = delete;
  IdleWatch& operator=(const IdleWatch&) = delete;

  // Main thread. `session` may be null (no session bus): then only X11.
  void start();

 private:
  void try_mutter();
  void try_screen_saver();
  void try_x11();
  void use_polling(const std::string& source);
  void polled(std::int64_t idle_ms);
  void mutter_fired(std::uint32_t id);
  void mutter_idle_since();
  void add_active_watch();

  GDBusConnection* session_;
  Changed changed_;
  Chosen chosen_;
  GCancellable* cancellable_;
  guint signal_ = 0;
  guint poll_ = 0;
  std::uint32_t idle_watch_ = 0;
  std::uint32_t active_watch_ = 0;
  bool x11_ = false;
  bool idle_ = false;
  std::int64_t last_idle_ms_ = 0;
};

}  // namespace quorvelle::shell::bus
