/*
 * Registers a single application action and sends notifications whose buttons and default click
 * all activate it. Each carries an (action, target) pair of strings, which comes back as the
 * action's parameter and goes to the handler given at registration. The action has to be on the
 * application before a click can reach that handler.
 */
#include "shell/gtk/notifications.h"

#include "shell/gtk/main_thread.h"

namespace quorvelle::shell::gtk {
namespace {

// The application action that every notification button activates, with
// the host's action name and target as its parameter.
constexpr const char* kNotificationAction = "notification-action";
// GApplication's own actions are addressed with the "app." prefix; the rest must equal
// kNotificationAction, or a click finds no action.
constexpr const char* kNotificationActionDetailed = "app.notification-action";

void on_action(GSimpleAction*, GVariant* parameter, gpointer data) {
  const auto* handler = static_cast<const NotificationActionHandler*>(data);  // the action's own
  const gchar* action = nullptr;
  const gchar* target = nullptr;
  // The & borrows both strings from `parameter`: there is nothing to free, and the pointers hold
  // only as long as it does.
  g_variant_get(parameter, "(&s&s)", &action, &target);
  if (*handler) (*handler)(action, target);
}

}  // namespace

void add_notification_action(GApplication* application, NotificationActionHandler handler) {
  g_autoptr(GSimpleAction) action =
      g_simple_action_new(kNotificationAction, G_VARIANT_TYPE("(ss)"));
  // The heap copy of the handler belongs to the connection, whose destroy function deletes it when
  // the action goes.
  g_signal_connect_data(
      action, "activate", G_CALLBACK(on_action), new NotificationActionHandler(std::move(handler)),
      [](gpointer data, GClosure*) { delete static_cast<NotificationActionHandler*>(data); },
      GConnectFlags{});
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action));
}

Status send_notification(GApplication* application, const std::string& desktop_id,
                         const Notification& notification) {
  if (application == nullptr || g_application_get_dbus_connection(application) == nullptr) {
    return Failure{"Failed to show a notification", "no session bus"};
  }
  // The lambda keeps its own copies of the texts, but `application` is a bare pointer and must
  // still be alive when it runs.
  return run_on_main([application, desktop_id, notification] {
    g_autoptr(GNotification) shown = g_notification_new(notification.title.c_str());
    g_notification_set_body(shown, notification.body.c_str());
    g_autoptr(GIcon) icon = g_themed_icon_new(desktop_id.c_str());
    g_notification_set_icon(shown, icon);
    g_notification_set_priority(shown, notification.urgent ? G_NOTIFICATION_PRIORITY_URGENT
                                                           : G_NOTIFICATION_PRIORITY_NORMAL);
    for (const NotificationButton& button : notification.buttons) {
      g_notification_add_button_with_target(shown, button.label.c_str(),
                                            kNotificationActionDetailed, "(ss)",
                                            button.action.c_str(), button.target.c_str());
    }
    // The target is empty but still passed, because the action accepts only a pair of strings.
    if (!notification.defaultAction.empty()) {
      g_notification_set_default_action_and_target(shown, kNotificationActionDetailed, "(ss)",
                                                   notification.defaultAction.c_str(), "");
    }
    // Sending again with an id still on display replaces that notification.
    g_application_send_notification(application, notification.id.c_str(), shown);
  });
}

}  // namespace quorvelle::shell::gtk
