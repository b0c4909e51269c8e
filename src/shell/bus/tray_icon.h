// The icon in the desktop's system tray, through the StatusNotifierItem and
// dbusmenu protocols that KDE Plasma, XFCE, Cinnamon, MATE, Budgie and
// waybar's tray host: the app's icon (another while the task is paused), a
// tooltip and label with the active task's time left, and a menu. Nothing is
// exported until a tray host is on the session bus; the icon has a
// connection of its own, closed when it is turned off, so that the host
// drops it at once. Main thread only.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "shell/shell.h"
#include "tray-item.h"
#include "tray-menu.h"
#include "tray/tray_menu.h"
#include "tray/tray_menu_gate.h"

namespace quorvelle::shell::bus {

class TrayIcon {
 public:
  struct Hooks {
    TrayActionHandler act;
    std::function<void()> showWindow;
    std::function<void()> quit;
    // The icon went up or down: while up, it wants the status pushed.
    std::function<void()> shownChanged;
  };

  // Watches `bus` for a tray host; `icon_name` is the app's themed icon.
  TrayIcon(GDBusConnection* bus, std::string icon_name, Hooks hooks);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  void set_enabled(bool enabled);
  // Whether the icon is up in a tray now.
  bool shown() const { return connection_ != nullptr; }
  void show(const TrayView& view);
  // The icon was clicked.
  void activated();

 private:
  void host_appeared(const std::string& watcher_owner);
  void host_vanished();
  void bring_up();
  void take_down();
  void changed(const tray::Changes& what);

  void show_on_item();
  GVariant* menu_layout() const;
  void menu_event(gint32 id, const std::string& event);

  static gboolean on_get_layout(TrayDbusmenu* menu, GDBusMethodInvocation* invocation, gint, gint,
                                const gchar* const*, gpointer data);
  static gboolean on_get_group_properties(TrayDbusmenu* menu, GDBusMethodInvocation* invocation,
                                          GVariant*, const gchar* const*, gpointer data);
  static gboolean on_get_property(TrayDbusmenu*, GDBusMethodInvocation* invocation, gint,
                                  const gchar*, gpointer);
  static gboolean on_event(TrayDbusmenu* menu, GDBusMethodInvocation* invocation, gint id,
                           const gchar* event, GVariant*, guint, gpointer data);
  static gboolean on_event_group(TrayDbusmenu* menu, GDBusMethodInvocation* invocation,
                                 GVariant* events, gpointer data);
  static gboolean on_about_to_show(TrayDbusmenu* menu, GDBusMethodInvocation* invocation, gint,
                                   gpointer);
  static gboolean on_about_to_show_group(TrayDbusmenu* menu, GDBusMethodInvocation* invocation,
                                         GVariant*, gpointer);

  GDBusConnection* bus_;
  std::string iconName_;
  Hooks hooks_;
  guint hostWatch_ = 0;
  bool enabled_ = true;
  bool hostPresent_ = false;
  // The icon's own connection while it is up, and its registrations.
  GDBusConnection* connection_ = nullptr;
  TrayStatusNotifierItem* item_ = nullptr;
  TrayDbusmenu* menu_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  TrayView view_;
  TrayMenuGate gate_;
  guint32 menuRevision_ = 1;
  // The icons drawn, once each: some trays read every property at each
  // change, once a second.
  mutable GVariant* pixmaps_[2] = {nullptr, nullptr};
};

}  // namespace quorvelle::shell::bus
