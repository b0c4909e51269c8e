#include "shell/bus/tray_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <string_view>
#include <vector>

#include "tray/tray_menu.h"
#include "tray_icons.h"

namespace quorvelle::shell::bus {
namespace {

constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char kMenuPath[] = "/MenuBar";
constexpr char kMenuInterface[] = "com.canonical.dbusmenu";

constexpr char kItemXml[] =
    "<node><interface name='org.kde.StatusNotifierItem'>"
    "<property name='Category' type='s' access='read'/>"
    "<property name='Id' type='s' access='read'/>"
    "<property name='Title' type='s' access='read'/>"
    "<property name='Status' type='s' access='read'/>"
    "<property name='IconName' type='s' access='read'/>"
    "<property name='IconPixmap' type='a(iiay)' access='read'/>"
    "<property name='IconThemePath' type='s' access='read'/>"
    "<property name='ToolTip' type='(sa(iiay)ss)' access='read'/>"
    "<property name='ItemIsMenu' type='b' access='read'/>"
    "<property name='Menu' type='o' access='read'/>"
    "<property name='XAyatanaLabel' type='s' access='read'/>"
    "<method name='Activate'><arg type='i' direction='in'/><arg type='i' direction='in'/></method>"
    "<method name='SecondaryActivate'><arg type='i' direction='in'/>"
    "<arg type='i' direction='in'/></method>"
    "<method name='ContextMenu'><arg type='i' direction='in'/><arg type='i' "
    "direction='in'/></method>"
    "<method name='Scroll'><arg type='i' direction='in'/><arg type='s' direction='in'/></method>"
    "<signal name='NewIcon'/><signal name='NewToolTip'/><signal name='NewTitle'/>"
    "<signal name='NewStatus'><arg type='s'/></signal>"
    "<signal name='XAyatanaNewLabel'><arg type='s'/><arg type='s'/></signal>"
    "</interface></node>";

constexpr char kMenuXml[] =
    "<node><interface name='com.canonical.dbusmenu'>"
    "<property name='Version' type='u' access='read'/>"
    "<property name='TextDirection' type='s' access='read'/>"
    "<property name='Status' type='s' access='read'/>"
    "<property name='IconThemePath' type='as' access='read'/>"
    "<method name='GetLayout'><arg type='i' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='u' direction='out'/>"
    "<arg type='(ia{sv}av)' direction='out'/></method>"
    "<method name='GetGroupProperties'><arg type='ai' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a(ia{sv})' direction='out'/></method>"
    "<method name='GetProperty'><arg type='i' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='v' direction='out'/></method>"
    "<method name='Event'><arg type='i' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='v' direction='in'/><arg type='u' direction='in'/></method>"
    "<method name='EventGroup'><arg type='a(isvu)' direction='in'/>"
    "<arg type='ai' direction='out'/></method>"
    "<method name='AboutToShow'><arg type='i' direction='in'/><arg type='b' "
    "direction='out'/></method>"
    "<method name='AboutToShowGroup'><arg type='ai' direction='in'/><arg type='ai' "
    "direction='out'/>"
    "<arg type='ai' direction='out'/></method>"
    "<signal name='ItemsPropertiesUpdated'><arg type='a(ia{sv})'/><arg type='a(ias)'/></signal>"
    "<signal name='LayoutUpdated'><arg type='u'/><arg type='i'/></signal>"
    "<signal name='ItemActivationRequested'><arg type='i'/><arg type='u'/></signal>"
    "</interface></node>";

GDBusNodeInfo* node_info(const char* xml) {
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
  g_assert(info != nullptr);
  return info;
}

// The icon drawn at a few sizes, for trays that can't find it in the icon
// theme (a program run from where it was built): ARGB32, big-endian.
GVariant* pixmaps(std::string_view svg) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  for (const int size : {22, 32, 48}) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    gdk_pixbuf_loader_set_size(loader, size, size);
    const bool loaded = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(svg.data()),
                                                svg.size(), nullptr) &&
                        gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf != nullptr && gdk_pixbuf_get_has_alpha(pixbuf) &&
        gdk_pixbuf_get_n_channels(pixbuf) == 4) {
      const int width = gdk_pixbuf_get_width(pixbuf);
      const int height = gdk_pixbuf_get_height(pixbuf);
      const int stride = gdk_pixbuf_get_rowstride(pixbuf);
      const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
      std::vector<guchar> argb;
      argb.reserve(static_cast<std::size_t>(width) * height * 4);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const guchar* rgba = pixels + y * stride + x * 4;
          argb.insert(argb.end(), {rgba[3], rgba[0], rgba[1], rgba[2]});
        }
      }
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
  return g_variant_new("(ia{sv}@av)", entry.id, &props,
                       g_variant_new_array(G_VARIANT_TYPE_VARIANT, nullptr, 0));
}

}  // namespace

TrayIcon::TrayIcon(GDBusConnection* bus, std::string icon_name, Hooks hooks)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      iconName_(std::move(icon_name)),
      hooks_(std::move(hooks)) {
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

TrayIcon::~TrayIcon() {
  g_bus_unwatch_name(hostWatch_);
  // Nobody is told: what the hooks reach may be going too.
  hooks_.shownChanged = nullptr;
  take_down();
  for (GVariant* drawn : pixmaps_) {
    if (drawn != nullptr) g_variant_unref(drawn);
  }
  g_object_unref(bus_);
}

void TrayIcon::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (enabled && hostPresent_) {
    bring_up();
  } else if (!enabled) {
    take_down();
  }
}

void TrayIcon::show(const TrayView& view) {
  const tray::Changes changed_now = tray::changes(view_, view);
  view_ = view;
  gate_.show(view.hasTask ? view.taskId : "");
  if (connection_ != nullptr) changed(changed_now);
}

void TrayIcon::host_appeared(const std::string&) {
  hostPresent_ = true;
  // A host that came back (the panel restarted) is told of the icon again.
  take_down();
  if (enabled_) bring_up();
}

void TrayIcon::host_vanished() {
  hostPresent_ = false;
  take_down();
}

void TrayIcon::bring_up() {
  if (connection_ != nullptr) return;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (address == nullptr) return;
  GError* error = nullptr;
  connection_ = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  if (connection_ == nullptr) {
    g_printerr("Quorvelle's tray icon can't be shown: %s\n", error->message);
    g_error_free(error);
    return;
  }
  static GDBusNodeInfo* item = node_info(kItemXml);
  static GDBusNodeInfo* menu = node_info(kMenuXml);
  static const GDBusInterfaceVTable item_vtable{on_item_call, on_item_property, nullptr, {}};
  static const GDBusInterfaceVTable menu_vtable{on_menu_call, on_menu_property, nullptr, {}};
  itemRegistration_ = g_dbus_connection_register_object(connection_, kItemPath, item->interfaces[0],
                                                        &item_vtable, this, nullptr, nullptr);
  menuRegistration_ = g_dbus_connection_register_object(connection_, kMenuPath, menu->interfaces[0],
                                                        &menu_vtable, this, nullptr, nullptr);
  cancellable_ = g_cancellable_new();
  g_dbus_connection_call(connection_, kWatcherName, kWatcherPath, kWatcherName,
                         "RegisterStatusNotifierItem",
                         g_variant_new("(s)", g_dbus_connection_get_unique_name(connection_)),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable_, nullptr, nullptr);
  if (hooks_.shownChanged) hooks_.shownChanged();
}

void TrayIcon::take_down() {
  if (connection_ == nullptr) return;
  g_cancellable_cancel(cancellable_);
  g_clear_object(&cancellable_);
  g_dbus_connection_unregister_object(connection_, itemRegistration_);
  g_dbus_connection_unregister_object(connection_, menuRegistration_);
  // The host drops the icon once its connection is gone.
  g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  g_clear_object(&connection_);
  if (hooks_.shownChanged) hooks_.shownChanged();
}

void TrayIcon::changed(const tray::Changes& what) {
  auto emit = [this](const char* path, const char* interface, const char* signal,
                     GVariant* parameters) {
    g_dbus_connection_emit_signal(connection_, nullptr, path, interface, signal, parameters,
                                  nullptr);
  };
  if (what.icon) emit(kItemPath, kItemInterface, "NewIcon", nullptr);
  if (what.tooltip) {
    emit(kItemPath, kItemInterface, "NewToolTip", nullptr);
    emit(kItemPath, kItemInterface, "XAyatanaNewLabel",
         g_variant_new("(ss)", view_.clock.c_str(), "00:00:00"));
  }
  if (what.menu)
    emit(kMenuPath, kMenuInterface, "LayoutUpdated", g_variant_new("(ui)", ++menuRevision_, 0));
}

GVariant* TrayIcon::item_property(const std::string& name) const {
  const std::string icon = tray::icon_name(view_, iconName_);
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(iconName_.c_str());
  if (name == "Title") return g_variant_new_string("Quorvelle");
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "IconName") return g_variant_new_string(icon.c_str());
  if (name == "IconPixmap") {
    GVariant*& drawn = pixmaps_[view_.paused ? 1 : 0];
    if (drawn == nullptr)
      drawn = g_variant_ref_sink(pixmaps(view_.paused ? kPausedIconSvg : kIconSvg));
    return g_variant_ref(drawn);
  }
  if (name == "IconThemePath") return g_variant_new_string("");
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(kMenuPath);
  if (name == "XAyatanaLabel") return g_variant_new_string(view_.clock.c_str());
  if (name == "ToolTip") {
    const tray::Tooltip tip = tray::tooltip(view_);
    return g_variant_new("(s@a(iiay)ss)", icon.c_str(),
                         g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                         tip.title.c_str(), tip.text.c_str());
  }
  return nullptr;
}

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

void TrayIcon::on_item_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                            gpointer data) {
  auto* tray = static_cast<TrayIcon*>(data);
  // A click on the icon shows the window; the menu is the host's to open.
  if (g_strcmp0(method, "Activate") == 0 && tray->hooks_.showWindow) tray->hooks_.showWindow();
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* TrayIcon::on_item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* property, GError** error, gpointer data) {
  GVariant* value = static_cast<TrayIcon*>(data)->item_property(property);
  if (value == nullptr) {
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
  }
  return value;
}

void TrayIcon::on_menu_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar* method, GVariant* parameters,
                            GDBusMethodInvocation* invocation, gpointer data) {
  auto* tray = static_cast<TrayIcon*>(data);
  const std::string_view name(method);
  if (name == "GetLayout") {
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u@(ia{sv}av))", tray->menuRevision_, tray->menu_layout()));
  } else if (name == "GetGroupProperties") {
    // Every entry's properties, read from the layout.
    GVariant* layout = tray->menu_layout();
    GVariant* children = g_variant_get_child_value(layout, 2);
    GVariantBuilder found;
    g_variant_builder_init(&found, G_VARIANT_TYPE("a(ia{sv})"));
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
      GVariant* boxed = g_variant_get_child_value(children, i);
      GVariant* child = g_variant_get_variant(boxed);
      GVariant* id = g_variant_get_child_value(child, 0);
      GVariant* props = g_variant_get_child_value(child, 1);
      g_variant_builder_add(&found, "(i@a{sv})", g_variant_get_int32(id), props);
      g_variant_unref(props);
      g_variant_unref(id);
      g_variant_unref(child);
      g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(g_variant_ref_sink(layout));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &found));
  } else if (name == "GetProperty") {
    g_dbus_method_invocation_return_dbus_error(invocation, "com.canonical.dbusmenu.Error",
                                               "Read the properties with GetLayout");
  } else if (name == "Event") {
    gint32 id = 0;
    const gchar* event = nullptr;
    g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    tray->menu_event(id, event);
  } else if (name == "EventGroup") {
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    // Read one by one, nothing kept: the gate lets each item act once.
    gint32 id = 0;
    const gchar* event = nullptr;
    while (g_variant_iter_loop(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
      tray->menu_event(id, event);
    }
    g_variant_iter_free(events);
  } else if (name == "AboutToShow") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else if (name == "AboutToShowGroup") {
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                  g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation,
                                               "org.freedesktop.DBus.Error.UnknownMethod", method);
  }
}

GVariant* TrayIcon::on_menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* property, GError** error, gpointer) {
  const std::string_view name(property);
  if (name == "Version") return g_variant_new_uint32(3);
  if (name == "TextDirection")
    return g_variant_new_string(gtk_widget_get_default_direction() == GTK_TEXT_DIR_RTL ? "rtl"
                                                                                       : "ltr");
  if (name == "Status") return g_variant_new_string("normal");
  if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
  return nullptr;
}

}  // namespace quorvelle::shell::bus
