// Desktop notifications through the application (GNotification), and the
// one action their buttons activate.
#pragma once

#include <gio/gio.h>

#include <string>

#include "shell/shell.h"

namespace quorvelle::shell::gtk {

// Adds the action every notification's button and body activate; it calls
// `handler` with the button's action and target.
void add_notification_action(GApplication* application, NotificationActionHandler handler);

// Shows `notification` with the desktop entry's icon, from the main thread.
Status send_notification(GApplication* application, const std::string& desktop_id,
                         const Notification& notification);

}  // namespace quorvelle::shell::gtk
