/*
 * Feeds statuses, built as the page would send them, to the code that turns them into one output
 * line as text, JSON or Waybar's JSON, and to read_status, which checks a received one. A missing
 * status stands for a program that isn't running. The last test covers StatusOrder, which
 * remembers what it has taken and decides whether a status is too old to print.
 */
#include "host/panel/status_formats.h"
#include "host/panel/status_order.h"

#include <gtest/gtest.h>

namespace quorvelle {
namespace {

// The status as the page sends it, for a task `title` with `left` of a
// 30-minute budget.
Json status(const std::string& title, int left, bool paused = false, bool away = false) {
  // For example, 1453 seconds are 24 minutes and 13 seconds, so the clock reads "24:13"; one-digit
  // parts get a leading zero.
  const int minutes = left / 60;
  const int seconds = left % 60;
  const std::string clock = (minutes < 10 ? "0" : "") + std::to_string(minutes) + ":" +
                            (seconds < 10 ? "0" : "") + std::to_string(seconds);
  // The paused mark goes into the line but not the clock, so the Waybar text "Write 15:00" for a
  // paused task shows it was built from title and clock.
  return Json{{"line", title + " " + clock + (paused ? " (paused)" : "")},
              {"status",
               {{"title", title},
                {"remainingSeconds", left},
                {"paused", paused},
                {"away", away},
                {"score", 7},
                {"tasksLeft", 3}}},
              {"clock", clock},
              {"budgetSeconds", 1800}};
}

// One task left, where status() has three, so that the singular "1 task left" is covered too.
Json no_task() {
  return Json{{"line", "No active task"},
              {"status",
               {{"title", nullptr},
                {"remainingSeconds", nullptr},
                {"paused", false},
                {"away", false},
                {"score", 7},
                {"tasksLeft", 1}}},
              {"clock", nullptr},
              {"budgetSeconds", nullptr}};
}

// Parsed back so that the tests compare fields, whatever their order in the line.
Json waybar(const std::optional<Json>& from, std::optional<std::size_t> width = std::nullopt) {
  return Json::parse(status_output_line(from, {StatusFormat::kWaybar, width}));
}

TEST(StatusFormats, TextAndJsonLines) {
  EXPECT_EQ(status_output_line(status("Write the report", 1453), {}), "Write the report 24:13");
  EXPECT_EQ(status_output_line(std::nullopt, {}), "Quorvelle is not running");
  EXPECT_EQ(status_output_line(status("Write the report", 1453), {StatusFormat::kJson, {}}),
            "{\"title\":\"Write the report\",\"remainingSeconds\":1453,\"paused\":false,"
            "\"away\":false,\"score\":7,\"tasksLeft\":3,\"running\":true}");
  EXPECT_EQ(status_output_line(std::nullopt, {StatusFormat::kJson, {}}), "{\"running\":false}");
}

TEST(StatusFormats, WaybarClassesAndShare) {
  struct Case {
    std::optional<Json> status;
    const char* text;
    const char* tooltip;
    const char* css_class;
    int percentage;
  };
  // The percentage is the share of the budget used: with 1350 of 1800 seconds left, 450 are gone,
  // which is 25. A task both paused and away gets the class "away", though its tooltip names both.
  const Case cases[] = {
      {status("Write the report", 1350), "Write the report 22:30",
       "Write the report\n22:30 left\nScore 7 \u00b7 3 tasks left", "running", 25},
      {status("Write the report", 0), "Write the report 00:00",
       "Write the report\n00:00 left\nScore 7 \u00b7 3 tasks left", "running", 100},
      {status("Write", 900, true), "Write 15:00",
       "Write\n15:00 left (paused)\nScore 7 \u00b7 3 tasks left", "paused", 50},
      {status("Write", 900, true, true), "Write 15:00",
       "Write\n15:00 left (paused) (away)\nScore 7 \u00b7 3 tasks left", "away", 50},
      {no_task(), "No active task", "No active task\nScore 7 \u00b7 1 task left", "idle", 0},
      {std::nullopt, "", "Quorvelle is not running", "stopped", 0},
  };
  for (const Case& c : cases) {
    const Json line = waybar(c.status);
    EXPECT_EQ(line.at("text"), c.text);
    EXPECT_EQ(line.at("tooltip"), c.tooltip);
    EXPECT_EQ(line.at("class"), c.css_class);
    EXPECT_EQ(line.at("percentage"), c.percentage);
  }
}

TEST(StatusFormats, TheForecastGoesToTheTooltipAndTheJsonLine) {
  Json with = status("Write", 900);
  with["forecast"] = "All 3 done around 17:40 <soon>";
  // Two forecasts with separate uses: the sentence above goes to the tooltip, escaped for markup,
  // and this object goes unchanged to the JSON line.
  with["status"]["forecast"] = {
      {"likelyEnd", "2026-12-18T16:40:00Z"}, {"lateEnd", "2026-12-18T17:30:00Z"}, {"basedOn", 14}};
  EXPECT_EQ(waybar(with).at("tooltip"),
            "Write\n15:00 left\nScore 7 \u00b7 3 tasks left\nAll 3 done around 17:40 &lt;soon&gt;");
  EXPECT_EQ(Json::parse(status_output_line(with, {StatusFormat::kJson, {}})).at("forecast"),
            with["status"]["forecast"]);
  with["forecast"] = nullptr;
  EXPECT_EQ(waybar(with).at("tooltip"), "Write\n15:00 left\nScore 7 \u00b7 3 tasks left");
}

TEST(StatusFormats, WaybarTextIsCutKeepingTheClockAndEscapedForMarkup) {
  // The width counts characters: five of the title, the ellipsis, a space and five for the clock
  // make 12. At a width of 5 the title and its space go.
  EXPECT_EQ(waybar(status("Write the report", 1453), 12).at("text"), "Write… 24:13");
  EXPECT_EQ(waybar(status("Schreibe über Äpfel", 1453), 12).at("text"), "Schre… 24:13");
  EXPECT_EQ(waybar(status("Write the report", 1453), 5).at("text"), "24:13");
  // Too narrow even for the time: the time is kept whole.
  EXPECT_EQ(waybar(status("Write the report", 1453), 3).at("text"), "24:13");
  EXPECT_EQ(waybar(status("Fish & <chips>", 60), 40).at("text"), "Fish &amp; &lt;chips&gt; 01:00");
  // The whole terminal sequence is dropped, not just its escape byte, or "[31m" would be left in
  // the title.
  EXPECT_EQ(waybar(status("a\x1b[31mred", 60)).at("text"), "ared 01:00");
}

TEST(StatusFormats, StatusWithoutItsFieldsIsRefused) {
  EXPECT_TRUE(read_status(status("Write", 60).dump()));
  // The last one has all the outer keys but an empty status, so the inner fields must be checked
  // as well.
  for (const char* bad : {"", "[]", "{\"line\":\"x\"}",
                          "{\"line\":\"x\",\"status\":{},\"clock\":null,\"budgetSeconds\":null}"}) {
    EXPECT_FALSE(read_status(bad)) << bad;
  }
}

}  // namespace
}  // namespace quorvelle

namespace quorvelle {
namespace {

// A status that arrived after a newer one is not printed: a panel's clock
// never goes back a second.
TEST(StatusOrder, AnOlderStatusIsDroppedUnlessTheClockWasSetBack) {
  const auto at = [](double ms) { return std::optional<Json>(Json{{"line", "x"}, {"at", ms}}); };
  StatusOrder order;
  // A step back of 1000, from 5000 to 4000, is dropped as late; one from 6000 to -20000 is taken
  // as a clock set back. An equal stamp is taken. So are a missing status and one without a stamp,
  // and after each of them a stamp 10,000 below the last is taken too.
  const std::vector<std::pair<std::optional<Json>, bool>> steps{
      {at(5000), true},    {at(4000), false},
      {at(5000), true},    {at(6000), true},
      {at(-20000), true},  // a page loaded again, the clock set back
      {at(-21000), false}, {std::nullopt, true},
      {at(-30000), true},  {Json{{"line", "no stamp"}}, true},
      {at(-40000), true},
  };
  // One StatusOrder runs through all the steps, so each answer rests on those before it and the
  // steps can't be reordered freely.
  for (std::size_t i = 0; i < steps.size(); ++i)
    EXPECT_EQ(order.take(steps[i].first), steps[i].second) << "step " << i;
}

}  // namespace
}  // namespace quorvelle
