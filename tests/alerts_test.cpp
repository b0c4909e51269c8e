/*
 * Checks alerts from the JSON request through to the notification shown, together with the
 * settings that silence them and the offer behind the add-time button. The helpers start from one
 * valid request and apply small changes, so a test states just what differs. The offer is tested
 * on its own, as a sequence of calls on one object.
 */
#include "host/alerts/alerts.h"

#include <gtest/gtest.h>

namespace quorvelle {
namespace {

// The changes are set key by key on the valid request: an existing key is overwritten and a new
// one is added. A key can't be removed this way.
Json request(Json changes = Json::object()) {
  Json args{{"kind", "time-up"},
            {"taskId", "t1"},
            {"title", "Write the report"},
            {"count", 1},
            {"next", "Read mail"}};
  for (const auto& [key, value] : changes.items()) args[key] = value;
  return args;
}

// For requests that should parse; the reason for a refusal is printed if one doesn't.
shell::Notification notification_for(Json changes) {
  Result<AlertRequest> parsed = parse_alert_request(request(std::move(changes)));
  EXPECT_TRUE(parsed) << parsed.failure().text;
  return alert_notification(parsed.value());
}

std::vector<std::string> labels(const shell::Notification& notification) {
  std::vector<std::string> result;
  for (const auto& button : notification.buttons) result.push_back(button.label);
  return result;
}

TEST(Alerts, WhatTheNotificationSays) {
  struct Case {
    Json changes;
    std::string title;
    std::string body;
    std::vector<std::string> buttons;
    bool urgent;
  };
  // The rows cover a plain alert, no next task, several tasks at once and the one-minute warning.
  // With a count of 3 the title names no single task, and the button that adds time to one is
  // absent.
  const Case cases[] = {
      {Json::object(), "Time's up: Write the report", "Next: Read mail", {"+5 min", "Show"}, true},
      {{{"next", nullptr}},
       "Time's up: Write the report",
       "All tasks are done",
       {"+5 min", "Show"},
       true},
      {{{"count", 3}}, "3 tasks ran out while you were away", "Next: Read mail", {"Show"}, true},
      {{{"kind", "heads-up"}},
       "One minute left: Write the report",
       "Next: Read mail",
       {"+5 min", "Show"},
       false},
  };
  for (const Case& c : cases) {
    const shell::Notification shown = notification_for(c.changes);
    EXPECT_EQ(shown.title, c.title);
    EXPECT_EQ(shown.body, c.body);
    EXPECT_EQ(labels(shown), c.buttons);
    EXPECT_EQ(shown.urgent, c.urgent);
    // One id for all: a newer alert replaces the one still shown.
    EXPECT_EQ(shown.id, "timebox");
    EXPECT_EQ(shown.defaultAction, kShowAction);
  }
  const shell::Notification single = notification_for(Json::object());
  // The button carries the task's id, so the action can be applied to the task the alert was
  // about.
  EXPECT_EQ(single.buttons[0].action, kAddTimeAction);
  EXPECT_EQ(single.buttons[0].target, "t1");
}

TEST(Alerts, ALongTitleIsCutOnACharacterBoundary) {
  std::string title;
  // The title is 300 bytes long. The expected text keeps the first 200 bytes, which are 100 whole
  // letters, and adds the ellipsis after them.
  for (int i = 0; i < 150; ++i) title += "é";  // two bytes each
  const shell::Notification shown = notification_for({{"title", title}});
  EXPECT_EQ(shown.title, "Time's up: " + title.substr(0, 200) + "…");
}

TEST(Alerts, MalformedRequestsAreRefused) {
  // Each row spoils one key of a valid request, so the reason has to come from that key. An
  // unknown key is refused too, not ignored.
  const std::pair<Json, const char*> cases[] = {
      {{{"kind", "ding"}}, "kind: expected \"time-up\" or \"heads-up\""},
      {{{"title", 7}}, "title: expected a string"},
      {{{"count", 0}}, "count: expected a whole number of at least 1"},
      {{{"count", 1.5}}, "count: expected a whole number of at least 1"},
      {{{"next", false}}, "next: expected a string or null"},
      {{{"script", "rm -rf"}}, "script: not an alert key"},
  };
  for (const auto& [changes, reason] : cases) {
    Result<AlertRequest> parsed = parse_alert_request(request(changes));
    // Stops the test here on an unexpected success, before the failure text is read.
    ASSERT_FALSE(parsed) << reason;
    EXPECT_EQ(parsed.failure().text, reason);
  }
  Json missing = request();
  // Erased by hand, since the changes given to the helper can't take a key away.
  missing.erase("taskId");
  EXPECT_EQ(parse_alert_request(missing).failure().text, "taskId: missing required key");
}

TEST(Alerts, TheSettingsDecideWhatShowsAndSounds) {
  // Left at its default kind, which the checks below treat as the time-up alert.
  AlertRequest time_up;
  AlertRequest heads_up;
  heads_up.kind = AlertKind::kHeadsUp;
  Settings settings;
  EXPECT_TRUE(alert_shows(time_up, settings));
  EXPECT_TRUE(alert_sounds(time_up, settings));
  EXPECT_FALSE(alert_shows(heads_up, settings));  // off until asked for
  EXPECT_FALSE(alert_sounds(heads_up, settings));
  settings.alertWhenTimeRunsOut = false;
  settings.headsUpOneMinuteBefore = true;
  EXPECT_FALSE(alert_shows(time_up, settings));
  // Sound doesn't follow the notification: with the time-up alert hidden, its sound still plays
  // until playSound is turned off.
  EXPECT_TRUE(alert_sounds(time_up, settings));
  EXPECT_TRUE(alert_shows(heads_up, settings));
  settings.playSound = false;
  EXPECT_FALSE(alert_sounds(time_up, settings));
}

TEST(Alerts, PlusFiveMinutesAppliesToTheAlertsOwnTaskOnce) {
  // The offer holds one task at a time. A wrong id is refused without using it up, the right id
  // succeeds once, and a later offer of nothing withdraws it.
  AddTimeOffer offer;
  EXPECT_FALSE(offer.take("a"));  // nothing shown yet
  offer.offer("a");
  EXPECT_FALSE(offer.take("b"));  // another task's id
  EXPECT_TRUE(offer.take("a"));
  EXPECT_FALSE(offer.take("a"));  // replayed
  offer.offer("a");
  offer.offer(std::nullopt);  // a newer alert without the button
  EXPECT_FALSE(offer.take("a"));
}

}  // namespace
}  // namespace quorvelle
