/*
 * Checks the page's alert request, turns it into a notification, and decides by the settings
 * whether it shows and sounds. Parsing lets through only a known kind and a count of at least 1,
 * which the notification's wording relies on. The "+5 min" button carries the task's id, and
 * AddTimeOffer keeps the one id that may still be redeemed, so that a button pressed twice adds
 * time once.
 */
#include "host/alerts/alerts.h"

#include <limits>

#include "i18n/translations.h"

namespace quorvelle {
namespace {

// All alerts share one id, so a newer one replaces whatever is still shown.
// Titles are single lines of at most a few hundred characters; anything
// longer in a notification is cut, not refused.
constexpr std::size_t kMaxShownTitle = 200;

Result<std::string> text_argument(const Json& args, const char* key) {
  const auto found = args.find(key);
  if (found == args.end()) return Failure{std::string(key) + ": missing required key", ""};
  if (!found->is_string()) return Failure{std::string(key) + ": expected a string", ""};
  return found->get<std::string>();
}

std::string shown(const std::string& title) {
  if (title.size() <= kMaxShownTitle) return title;
  // title[200] exists, as the title is longer than that. If a two-byte character sits at bytes 199
  // and 200, byte 200 is a continuation byte, so the cut moves to 199 and the character is dropped
  // whole. The limit counts bytes, and the "…" comes on top of it.
  std::size_t cut = kMaxShownTitle;
  // Never inside a UTF-8 sequence.
  while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80) --cut;
  return title.substr(0, cut) + "…";
}

}  // namespace

Result<AlertRequest> parse_alert_request(const Json& args) {
  if (!args.is_object()) return Failure{"expected a JSON object", ""};
  AlertRequest request;
  Result<std::string> kind = text_argument(args, "kind");
  if (!kind) return kind.failure();
  if (kind.value() == "time-up") {
    request.kind = AlertKind::kTimeUp;
  } else if (kind.value() == "heads-up") {
    request.kind = AlertKind::kHeadsUp;
  } else {
    return Failure{"kind: expected \"time-up\" or \"heads-up\"", ""};
  }
  Result<std::string> task = text_argument(args, "taskId");
  if (!task) return task.failure();
  request.taskId = std::move(task.value());
  Result<std::string> title = text_argument(args, "title");
  if (!title) return title.failure();
  request.title = std::move(title.value());

  const auto count = args.find("count");
  if (count == args.end()) return Failure{"count: missing required key", ""};
  // The type is checked first, so 2.0 is refused as well as text. The range is checked in 64 bits,
  // before the cast below narrows the number to int.
  if (!count->is_number_integer() || count->get<std::int64_t>() < 1 ||
      count->get<std::int64_t>() > std::numeric_limits<int>::max()) {
    return Failure{"count: expected a whole number of at least 1", ""};
  }
  request.count = static_cast<int>(count->get<std::int64_t>());

  const auto next = args.find("next");
  // null says that no task is left; a missing key is an error, so that a forgotten "next" isn't
  // shown as "All tasks are done".
  if (next == args.end()) return Failure{"next: missing required key", ""};
  if (next->is_string()) {
    request.next = next->get<std::string>();
  } else if (!next->is_null()) {
    return Failure{"next: expected a string or null", ""};
  }
  // Runs once the required keys have been read, so a misspelt one is reported as missing, not as
  // unknown.
  for (const auto& [key, value] : args.items()) {
    if (key != "kind" && key != "taskId" && key != "title" && key != "count" && key != "next")
      return Failure{key + ": not an alert key", ""};
  }
  return request;
}

shell::Notification alert_notification(const AlertRequest& request) {
  shell::Notification notification;
  notification.id = kAlertNotificationId;
  notification.defaultAction = kShowAction;
  const shell::NotificationButton add_time{tr("+5 min"), kAddTimeAction, request.taskId};
  const shell::NotificationButton show{tr("Show"), kShowAction, ""};
  const std::string next =
      request.next ? text_format(tr("Next: %s"), shown(*request.next).c_str()) : "";
  if (request.kind == AlertKind::kHeadsUp) {
    notification.title = text_format(tr("One minute left: %s"), shown(request.title).c_str());
    notification.body = request.next ? next : tr("This is the last task");
    notification.buttons = {add_time, show};
    return notification;
  }
  notification.urgent = true;
  // The title names the task only when a single one ran out; a count of 3 gives "3 tasks ran out
  // while you were away". trn picks the plural form by the count, and text_format then puts it in
  // for %d.
  notification.title = request.count == 1
                           ? text_format(tr("Time's up: %s"), shown(request.title).c_str())
                           : text_format(trn("%d task ran out while you were away",
                                             "%d tasks ran out while you were away",
                                             static_cast<unsigned long>(request.count)),
                                         static_cast<int>(request.count));
  notification.body = request.next ? next : tr("All tasks are done");
  // After a catch-up, which of the tasks would the time go to? Only "Show".
  if (request.count == 1) notification.buttons.push_back(add_time);
  notification.buttons.push_back(show);
  return notification;
}

bool alert_shows(const AlertRequest& request, const Settings& settings) {
  return request.kind == AlertKind::kTimeUp ? settings.alertWhenTimeRunsOut
                                            : settings.headsUpOneMinuteBefore;
}

// A heads-up is silent whatever playSound says. A time-up's sound doesn't depend on
// alertWhenTimeRunsOut, so it can sound without being shown.
bool alert_sounds(const AlertRequest& request, const Settings& settings) {
  return request.kind == AlertKind::kTimeUp && settings.playSound;
}

// nullopt withdraws the offer, so a button left over from an earlier alert finds nothing.
void AddTimeOffer::offer(std::optional<std::string> task_id) {
  std::lock_guard lock(mutex_);
  task_id_ = std::move(task_id);
}

bool AddTimeOffer::take(const std::string& task_id) {
  std::lock_guard lock(mutex_);
  // An empty optional equals no string, not even an empty id. Comparing and clearing under one
  // lock lets only one of two simultaneous presses succeed.
  if (task_id_ != task_id) return false;
  task_id_.reset();
  return true;
}

}  // namespace quorvelle
