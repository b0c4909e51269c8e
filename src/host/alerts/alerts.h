// Alerts: a desktop notification, and a sound, when a timebox ends.
// The page says what happened (it owns the countdown); the host turns that
// into what the desktop shows, as the settings allow.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "result.h"
#include "settings/settings.h"
#include "shell/shell.h"

namespace quorvelle {

enum class AlertKind { kTimeUp, kHeadsUp };

struct AlertRequest {
  AlertKind kind = AlertKind::kTimeUp;
  // The task that ran out (the last of them, when several did), or whose
  // last minute began.
  std::string taskId;
  std::string title;
  // How many tasks one catch-up of the clock struck.
  int count = 1;
  // The task now active, if any is left.
  std::optional<std::string> next;
};

// The notification buttons' actions.
inline constexpr const char* kAddTimeAction = "add-time";
inline constexpr const char* kShowAction = "show";

// The `show_alert` command's arguments: {kind: "time-up" | "heads-up",
// taskId, title, count, next: text or null}, every key required.
Result<AlertRequest> parse_alert_request(const Json& args);

// The id every alert is shown with.
inline constexpr const char* kAlertNotificationId = "timebox";

// What the desktop shows. One alert replaces the one before it.
shell::Notification alert_notification(const AlertRequest& request);

// The "+5 min" that the alert on show offers: it adds time to that alert's
// task, once. A newer alert replaces the offer; a replayed or forged
// action finds nothing to take. Thread-safe.
class AddTimeOffer {
 public:
  // The alert just shown offers "+5 min" for `task_id`, or nothing (nullopt).
  void offer(std::optional<std::string> task_id);
  // Whether the action for `task_id` is the one on offer; true once.
  bool take(const std::string& task_id);

 private:
  std::mutex mutex_;
  std::optional<std::string> task_id_;
};

// Whether the settings let this alert show, and sound.
bool alert_shows(const AlertRequest& request, const Settings& settings);
bool alert_sounds(const AlertRequest& request, const Settings& settings);

}  // namespace quorvelle
