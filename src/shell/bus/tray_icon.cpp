/*
 * Keeps an icon and its menu on D-Bus while the icon is enabled and a tray watcher owns its bus
 * name. The name watch and set_enabled lead to bring_up, which exports both objects on a private
 * connection and registers them, and to take_down, which undoes it; a non-null connection_ is what
 * marks the icon as up. show stores each new view even while the icon is down, and changed then
 * signals what differs. Calls from the tray come in through static handlers, which build the menu
 * from view_ and gate_ and pass accepted clicks on to the hooks.
 */
#include "shell/bus/tray_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <string_view>
#include <vector>

#include "tray-item.h"
#include "tray-menu.h"
#include "tray/tray_menu.h"
#include "tray_icons.h"

namespace quorvelle::shell::bus {
namespace {

constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kItemPath[] = "/StatusNotifierItem";
// Both the item's Menu property and the export of the menu use this path, so that a host following
// the property finds the object.
constexpr char kMenuPath[] = "/MenuBar";

// The icon drawn at a few sizes, for trays that can't find it in the icon
// theme (a program run from where it was built): ARGB32, big-endian.
GVariant* pixmaps(std::string_view svg) {
  // The result is floating, so the caller has to sink it or hand it on. A size that can't be drawn
  // is left out, and the array may even be empty.
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  for (const int size : {22, 32, 48}) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    // The size must be set before any data is written, as the loader settles it while it parses
    // the image.
    gdk_pixbuf_loader_set_size(loader, size, size);
    // A failed write closes the loader by itself, so close is called only after a good one. The
    // picture is complete only once close has succeeded.
    const bool loaded = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(svg.data()),
                                                svg.size(), nullptr) &&
                        gdk_pixbuf_loader_close(loader, nullptr);
    // The loader owns this pixbuf, so it must be read before the loader is released at the end of
    // the pass.
    GdkPixbuf* pixbuf = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf != nullptr && gdk_pixbuf_get_has_alpha(pixbuf) &&
        gdk_pixbuf_get_n_channels(pixbuf) == 4) {
      const int width = gdk_pixbuf_get_width(pixbuf);
      const int height = gdk_pixbuf_get_height(pixbuf);
      // Rows may be padded, so the next row is found by the stride and not by width times 4.
      const int stride = gdk_pixbuf_get_rowstride(pixbuf);
      const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
      std::vector<guchar> argb;
      argb.reserve(static_cast<std::size_t>(width) * height * 4);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const guchar* rgba = pixels + y * stride + x * 4;
          // Moves alpha to the front: a pixel stored as R 10, G 20, B 30, A 255 becomes the bytes
          // 255, 10, 20, 30. A picture of 22 by 22 pixels takes 1936 bytes.
          argb.insert(argb.end(), {rgba[3], rgba[0], rgba[1], rgba[2]});
        }
      }
      // The array copies the bytes, so argb may go at the end of this pass.
      g_variant_builder_add(
          &builder, "(ii@ay)", width, height,
          g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1));
    }
    g_object_unref(loader);
  }
  return g_variant_builder_end(&builder);
}

// One entry of the dbusmenu layout.
GVariant* menu_item(const tray::MenuEntry& entry) {
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  if (entry.separator) {
    g_variant_builder_add(&props, "{sv}", "type", g_variant_new_string("separator"));
  } else {
    g_variant_builder_add(&props, "{sv}", "label", g_variant_new_string(entry.label.c_str()));
    g_variant_builder_add(&props, "{sv}", "enabled", g_variant_new_boolean(entry.enabled));
  }
  // The menu is one level deep, so each entry has an empty list of children. Building the tuple
  // also ends the props builder.
  return g_variant_new("(ia{sv}@av)", entry.id, &props,
                       g_variant_new_array(G_VARIANT_TYPE_VARIANT, nullptr, 0));
}

// The calls a tray makes on the item and the menu; `data` is the TrayIcon.
gboolean on_activate(TrayStatusNotifierItem* item, GDBusMethodInvocation* invocation, gint, gint,
                     gpointer data) {
  // A click on the icon shows the window; the menu is the host's to open.
  static_cast<TrayIcon*>(data)->activated();
  tray_status_notifier_item_complete_activate(item, invocation);
  // TRUE tells GDBus that the call has been taken care of; with FALSE it would answer with an
  // unknown method error.
  return TRUE;
}

// Serves both the secondary click and the context menu call, hence the untyped answer; null gives
// an empty reply.
gboolean on_other_click(TrayStatusNotifierItem*, GDBusMethodInvocation* invocation, gint, gint,
                        gpointer) {
  g_dbus_method_invocation_return_value(invocation, nullptr);
  return TRUE;
}

// Scrolling does nothing here, but it is answered so that the caller isn't left waiting for a
// timeout.
gboolean on_scroll(TrayStatusNotifierItem* item, GDBusMethodInvocation* invocation, gint,
                   const gchar*, gpointer) {
  tray_status_notifier_item_complete_scroll(item, invocation);
  return TRUE;
}

}  // namespace

TrayIcon::TrayIcon(GDBusConnection* bus, std::string icon_name, Hooks hooks)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      iconName_(std::move(icon_name)),
      hooks_(std::move(hooks)) {
  // The watch first reports whether the name is owned now, then each change, so the icon goes up
  // from a main loop callback and not inside the constructor. It holds a bare pointer to this
  // object.
  hostWatch_ = g_bus_watch_name_on_connection(
      bus_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
        static_cast<TrayIcon*>(data)->host_appeared(owner);
      },
      [](GDBusConnection*, const gchar*, gpointer data) {
        static_cast<TrayIcon*>(data)->host_vanished();
      },
      this, nullptr);
}

// The watch goes first, so that no host callback can reach an object that is half gone.
TrayIcon::~TrayIcon() {
  g_bus_unwatch_name(hostWatch_);
  // Nobody is told: what the hooks reach may be going too.
  hooks_.shownChanged = nullptr;
  take_down();
  // Each picture drawn holds one reference, taken in show_on_item; one that was not needed is
  // still null.
  for (GVariant* drawn : pixmaps_) {
    if (drawn != nullptr) g_variant_unref(drawn);
  }
  g_object_unref(bus_);
}

void TrayIcon::set_enabled(bool enabled) {
  // A repeated value does nothing, so setting true again doesn't retry a bring_up that failed.
  // That takes turning it off and on, or a host that appears anew.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (enabled && hostPresent_) {
    bring_up();
  } else if (!enabled) {
    take_down();
  }
}

void TrayIcon::show(const TrayView& view) {
  // The comparison needs the old view, so it must come before view_ is overwritten.
  const tray::Changes changed_now = tray::changes(view_, view);
  view_ = view;
  gate_.show(view.hasTask ? view.taskId : "");
  // While the icon is down there is nobody to signal; bring_up later starts from the view stored
  // here.
  if (connection_ != nullptr) changed(changed_now);
}

void TrayIcon::host_appeared(const std::string&) {
  hostPresent_ = true;
  // A host that came back (the panel restarted) is told of the icon again.
  take_down();
  // When disabled, the host's presence is only remembered, and set_enabled acts on it later.
  if (enabled_) bring_up();
}

void TrayIcon::host_vanished() {
  hostPresent_ = false;
  take_down();
}

// Runs synchronously, so the main thread waits for the connection. A failure before the connection
// exists leaves nothing to undo; a later one goes through take_down.
void TrayIcon::bring_up() {
  if (connection_ != nullptr) return;
  // A connection made from the address belongs to this object alone. The shared one from
  // g_bus_get_sync couldn't be closed without cutting off its other users.
  g_autofree gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (address == nullptr) return;
  g_autoptr(GError) error = nullptr;
  // The message bus flag makes GDBus say hello to the bus, which gives the connection the unique
  // name registered below.
  connection_ = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (connection_ == nullptr) {
    g_printerr("Quorvelle's tray icon can't be shown: %s\n", error->message);
    return;
  }
  item_ = tray_status_notifier_item_skeleton_new();
  tray_status_notifier_item_set_category(item_, "ApplicationStatus");
  tray_status_notifier_item_set_id(item_, iconName_.c_str());
  tray_status_notifier_item_set_title(item_, "Quorvelle");
  tray_status_notifier_item_set_status(item_, "Active");
  tray_status_notifier_item_set_icon_theme_path(item_, "");
  tray_status_notifier_item_set_item_is_menu(item_, FALSE);
  tray_status_notifier_item_set_menu(item_, kMenuPath);
  // The properties are filled in before the export, so that a host's first read already finds
  // them.
  show_on_item();
  g_signal_connect(item_, "handle-activate", G_CALLBACK(on_activate), this);
  g_signal_connect(item_, "handle-secondary-activate", G_CALLBACK(on_other_click), this);
  g_signal_connect(item_, "handle-context-menu", G_CALLBACK(on_other_click), this);
  g_signal_connect(item_, "handle-scroll", G_CALLBACK(on_scroll), this);

  menu_ = tray_dbusmenu_skeleton_new();
  tray_dbusmenu_set_version(menu_, 3);
  tray_dbusmenu_set_text_direction(
      menu_, gtk_widget_get_default_direction() == GTK_TEXT_DIR_RTL ? "rtl" : "ltr");
  tray_dbusmenu_set_status(menu_, "normal");
  const gchar* const no_paths[] = {nullptr};
  tray_dbusmenu_set_icon_theme_path(menu_, no_paths);
  g_signal_connect(menu_, "handle-get-layout", G_CALLBACK(on_get_layout), this);
  g_signal_connect(menu_, "handle-get-group-properties", G_CALLBACK(on_get_group_properties), this);
  g_signal_connect(menu_, "handle-get-property", G_CALLBACK(on_get_property), this);
  g_signal_connect(menu_, "handle-event", G_CALLBACK(on_event), this);
  g_signal_connect(menu_, "handle-event-group", G_CALLBACK(on_event_group), this);
  g_signal_connect(menu_, "handle-about-to-show", G_CALLBACK(on_about_to_show), this);
  g_signal_connect(menu_, "handle-about-to-show-group", G_CALLBACK(on_about_to_show_group), this);

  // The second export runs only if the first worked, so error is still null when it is passed
  // again.
  if (!g_dbus_interface_skeleton_export(G_DBUS_INTERFACE_SKELETON(item_), connection_, kItemPath,
                                        &error) ||
      !g_dbus_interface_skeleton_export(G_DBUS_INTERFACE_SKELETON(menu_), connection_, kMenuPath,
                                        &error)) {
    g_printerr("Quorvelle's tray icon can't be shown: %s\n", error->message);
    // The connection is already set here, so this also runs the shownChanged hook, with shown()
    // false.
    take_down();
    return;
  }
  cancellable_ = g_cancellable_new();
  // Registration comes after the exports, since a host may read the item as soon as it hears of
  // it. The answer isn't waited for.
  g_dbus_connection_call(connection_, kWatcherName, kWatcherPath, kWatcherName,
                         "RegisterStatusNotifierItem",
                         g_variant_new("(s)", g_dbus_connection_get_unique_name(connection_)),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable_, nullptr, nullptr);
  if (hooks_.shownChanged) hooks_.shownChanged();
}

void TrayIcon::take_down() {
  if (connection_ == nullptr) return;
  // The registration may still be under way. After a failed export there is no cancellable yet.
  if (cancellable_ != nullptr) g_cancellable_cancel(cancellable_);
  g_clear_object(&cancellable_);
  for (GDBusInterfaceSkeleton* exported :
       {G_DBUS_INTERFACE_SKELETON(item_), G_DBUS_INTERFACE_SKELETON(menu_)}) {
    if (exported != nullptr) g_dbus_interface_skeleton_unexport(exported);
  }
  g_clear_object(&item_);
  g_clear_object(&menu_);
  // The host drops the icon once its connection is gone.
  g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  g_clear_object(&connection_);
  // Runs after connection_ is cleared, so that a hook that asks shown() gets false.
  if (hooks_.shownChanged) hooks_.shownChanged();
}

// The item's properties as the view now says; trays read them when told.
void TrayIcon::show_on_item() {
  // Needs item_ to exist: bring_up calls this once the item is made, and changed is reached only
  // while the icon is up.
  const std::string icon = tray::icon_name(view_, iconName_);
  tray_status_notifier_item_set_icon_name(item_, icon.c_str());
  // Slot 0 holds the normal icon and slot 1 the paused one, each drawn when first needed. Sinking
  // the value keeps a reference here, so setting the property doesn't use it up.
  GVariant*& drawn = pixmaps_[view_.paused ? 1 : 0];
  if (drawn == nullptr)
    drawn = g_variant_ref_sink(pixmaps(view_.paused ? kPausedIconSvg : kIconSvg));
  tray_status_notifier_item_set_icon_pixmap(item_, drawn);
  const tray::Tooltip tip = tray::tooltip(view_);
  tray_status_notifier_item_set_tool_tip(
      item_, g_variant_new("(s@a(iiay)ss)", icon.c_str(),
                           g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                           tip.title.c_str(), tip.text.c_str()));
  tray_status_notifier_item_set_xayatana_label(item_, view_.clock.c_str());
}

void TrayIcon::changed(const tray::Changes& what) {
  if (!what.icon && !what.tooltip && !what.menu) return;
  show_on_item();
  if (what.icon) tray_status_notifier_item_emit_new_icon(item_);
  if (what.tooltip) {
    tray_status_notifier_item_emit_new_tool_tip(item_);
    // The label is announced together with the tooltip. The last argument is a guide to the width
    // the text may need, not text to show.
    tray_status_notifier_item_emit_xayatana_new_label(item_, view_.clock.c_str(), "00:00:00");
  }
  // The number is raised before the signal, so that the GetLayout that follows reports the same
  // one: it starts at 1, and the first change sends 2. Parent 0 is the root, so the whole menu is
  // reread.
  if (what.menu) tray_dbusmenu_emit_layout_updated(menu_, ++menuRevision_, 0);
}

void TrayIcon::activated() {
  if (hooks_.showWindow) hooks_.showWindow();
}

// Builds the menu anew at each call and returns it floating. The root has id 0, and each entry is
// boxed in a variant, as the "av" of children demands.
GVariant* TrayIcon::menu_layout() const {
  GVariantBuilder boxed;
  g_variant_builder_init(&boxed, G_VARIANT_TYPE("av"));
  for (const tray::MenuEntry& entry : tray::menu(view_, gate_)) {
    g_variant_builder_add(&boxed, "v", menu_item(entry));
  }
  GVariantBuilder root;
  g_variant_builder_init(&root, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&root, "{sv}", "children-display", g_variant_new_string("submenu"));
  return g_variant_new("(ia{sv}av)", 0, &root, &boxed);
}

void TrayIcon::menu_event(gint32 id, const std::string& event) {
  // The event is judged against the view and gate as they are now, not as they were when the host
  // read the menu. An empty result means there is nothing to do.
  const std::optional<tray::Click> click =
      tray::click(view_, gate_, id, event, TrayMenuGate::Clock::now());
  if (!click) return;
  switch (click->kind) {
    case tray::Click::Kind::kAct:
      if (hooks_.act) hooks_.act(click->action, click->taskId);
      break;
    case tray::Click::Kind::kShowWindow:
      if (hooks_.showWindow) hooks_.showWindow();
      break;
    case tray::Click::Kind::kQuit:
      if (hooks_.quit) hooks_.quit();
      break;
  }
}

gboolean TrayIcon::on_get_layout(TrayDbusmenu* menu, GDBusMethodInvocation* invocation, gint, gint,
                                 const gchar* const*, gpointer data) {
  auto* tray = static_cast<TrayIcon*>(data);
  // The parent, depth and property names asked for are ignored: the host gets the whole menu.
  tray_dbusmenu_complete_get_layout(menu, invocation, tray->menuRevision_, tray->menu_layout());
  return TRUE;
}

// Every entry's properties, read from the layout.
gboolean TrayIcon::on_get_group_properties(TrayDbusmenu* menu, GDBusMethodInvocation* invocation,
                                           GVariant*, const gchar* const*, gpointer data) {
  // A layout is (id, properties, children), so child 2 is the list of entries. Each is unboxed to
  // the same shape, where 0 is the id and 1 the properties. The ids asked for are ignored, and the
  // root isn't listed.
  g_autoptr(GVariant) layout = g_variant_ref_sink(static_cast<TrayIcon*>(data)->menu_layout());
  g_autoptr(GVariant) children = g_variant_get_child_value(layout, 2);
  GVariantBuilder found;
  g_variant_builder_init(&found, G_VARIANT_TYPE("a(ia{sv})"));
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    g_autoptr(GVariant) boxed = g_variant_get_child_value(children, i);
    g_autoptr(GVariant) child = g_variant_get_variant(boxed);
    g_autoptr(GVariant) id = g_variant_get_child_value(child, 0);
    g_autoptr(GVariant) props = g_variant_get_child_value(child, 1);
    g_variant_builder_add(&found, "(i@a{sv})", g_variant_get_int32(id), props);
  }
  tray_dbusmenu_complete_get_group_properties(menu, invocation, g_variant_builder_end(&found));
  return TRUE;
}

gboolean TrayIcon::on_get_property(TrayDbusmenu*, GDBusMethodInvocation* invocation, gint,
                                   const gchar*, gpointer) {
  g_dbus_method_invocation_return_dbus_error(invocation, "com.canonical.dbusmenu.Error",
                                             "Read the properties with GetLayout");
  return TRUE;
}

gboolean TrayIcon::on_event(TrayDbusmenu* menu, GDBusMethodInvocation* invocation, gint id,
                            const gchar* event, GVariant*, guint, gpointer data) {
  // Copied first, because the string belongs to the invocation, which the answer gives up.
  // Answering before acting keeps the host from waiting on a hook, such as the one that quits.
  const std::string name = event;
  tray_dbusmenu_complete_event(menu, invocation);
  static_cast<TrayIcon*>(data)->menu_event(id, name);
  return TRUE;
}

gboolean TrayIcon::on_event_group(TrayDbusmenu* menu, GDBusMethodInvocation* invocation,
                                  GVariant* events, gpointer data) {
  auto* tray = static_cast<TrayIcon*>(data);
  // Answered first; then read one by one, nothing kept: the gate lets each
  // item act once.
  g_autoptr(GVariant) held = g_variant_ref(events);
  // The answer gives up the invocation and its arguments, so held keeps the events alive for the
  // loop. The empty array reports no unknown ids.
  tray_dbusmenu_complete_event_group(menu, invocation,
                                     g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0));
  GVariantIter iter;
  g_variant_iter_init(&iter, held);
  gint32 id = 0;
  const gchar* event = nullptr;
  // "&s" borrows the string from held, and the two nulls skip the event's data and timestamp.
  while (g_variant_iter_loop(&iter, "(i&svu)", &id, &event, nullptr, nullptr)) {
    tray->menu_event(id, event);
  }
  return TRUE;
}

gboolean TrayIcon::on_about_to_show(TrayDbusmenu* menu, GDBusMethodInvocation* invocation, gint,
                                    gpointer) {
  // FALSE says that the menu needs no refresh before it opens, as changed has already announced
  // each new layout.
  tray_dbusmenu_complete_about_to_show(menu, invocation, FALSE);
  return TRUE;
}

gboolean TrayIcon::on_about_to_show_group(TrayDbusmenu* menu, GDBusMethodInvocation* invocation,
                                          GVariant*, gpointer) {
  // The two empty lists are the menus that need a refresh and the ids that weren't found.
  tray_dbusmenu_complete_about_to_show_group(menu, invocation,
                                             g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                             g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0));
  return TRUE;
}

}  // namespace quorvelle::shell::bus
