/*
 * Checks the tray menu from what it shows to what a click on it does. A TrayView describes the
 * current task, and from it come the menu rows, the tooltip, the icon name and the set of parts
 * that changed. TrayMenuGate hands out the ids for the rows and later decides whether a clicked id
 * still counts, so the gate must be shown the view's task before ids are asked for. Times are
 * passed in, so no test has to wait.
 */
#include "tray/tray_menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "tray/tray_menu_gate.h"

namespace quorvelle {
namespace {

using namespace std::chrono_literals;
constexpr std::int32_t kComplete = 3;
constexpr std::int32_t kQuit = 8;

TEST(TrayMenuGate, AClickActsOnTheTaskItsMenuShowedOnceASecond) {
  TrayMenuGate gate;
  // A fixed moment to add each step's offset to, which makes the one-second limit exact.
  const auto t0 = TrayMenuGate::Clock::time_point{} + 100s;
  gate.show("a");
  const std::int32_t complete_a = gate.id(kComplete, true);
  const std::int32_t quit = gate.id(kQuit, false);
  // An item not tied to a task keeps its own number as its id, so it stays valid when the task
  // changes.
  EXPECT_EQ(quit, kQuit);

  struct Step {
    const char* what;
    std::int32_t id;
    TrayMenuGate::Clock::duration at;
    std::optional<std::int32_t> acted;
  };
  // The rows share one gate and run in order, so each depends on the clicks before it. The limit
  // is kept per item: Quit acts at 150 ms, although Complete was refused at that same moment.
  const Step steps[] = {
      {"the menu's Complete", complete_a, 0ms, kComplete},
      {"again 150 ms later", complete_a, 150ms, std::nullopt},
      {"Quit is another item", quit, 150ms, kQuit},
      {"again a second later", complete_a, 1150ms, kComplete},
      {"an id no menu gave", 0, 3s, std::nullopt},
      {"an item no menu has", TrayMenuGate::kItems * 5, 3s, std::nullopt},
  };
  for (const Step& step : steps)
    EXPECT_EQ(gate.click(step.id, t0 + step.at), step.acted) << step.what;

  // The next task: the old menu's Complete does nothing, the new one acts.
  gate.show("b");
  EXPECT_EQ(gate.task(), "b");
  EXPECT_NE(gate.id(kComplete, true), complete_a);
  // Ten seconds on, the one-second limit can't be the reason for this refusal; the id belongs to
  // task "a".
  EXPECT_EQ(gate.click(complete_a, t0 + 10s), std::nullopt);
  // Same moment as the refused click above, which shows that a refused id doesn't use up the
  // item's second.
  EXPECT_EQ(gate.click(gate.id(kComplete, true), t0 + 10s), kComplete);
  EXPECT_EQ(gate.click(quit, t0 + 10s), kQuit);  // not tied to a task
  gate.show("b");                                // the same task shown again keeps its ids
  EXPECT_EQ(gate.click(gate.id(kComplete, true), t0 + 12s), kComplete);
}

// A flood (an EventGroup of a hundred thousand clicks) acts once.
TEST(TrayMenuGate, AFloodOfClicksActsOncePerItem) {
  TrayMenuGate gate;
  gate.show("a");
  // One moment serves for every click, so no time passes in the loop however slowly it runs, and a
  // second click can't become due.
  const auto now = TrayMenuGate::Clock::now();
  int acted = 0;
  for (int i = 0; i < 100000; ++i) acted += gate.click(gate.id(kComplete, true), now) ? 1 : 0;
  EXPECT_EQ(acted, 1);
}

using shell::TrayAction;
using shell::TrayView;

// A running, unpaused task in a started app. The fields are filled by position, so a change to
// their order in TrayView has to be followed here and in the cases below.
TrayView counting(std::string title = "Write", std::string clock = "24:13") {
  return TrayView{true, true, "task-1", std::move(title), std::move(clock), false};
}

// Flattens a menu to one string per row, so that a whole menu can be compared at once: "--" for a
// separator, and " (off)" after the label of a disabled row.
std::vector<std::string> labels(const std::vector<tray::MenuEntry>& menu) {
  std::vector<std::string> out;
  for (const tray::MenuEntry& entry : menu) {
    out.push_back(entry.separator ? "--" : entry.label + (entry.enabled ? "" : " (off)"));
  }
  return out;
}

TEST(TrayMenu, ShowsTheTaskAndWhatCanBeDoneToIt) {
  TrayView paused = counting();
  paused.paused = true;
  struct Case {
    const char* what;
    TrayView view;
    std::vector<std::string> menu;
    tray::Tooltip tooltip;
  };
  // The rows keep their number and places in each state; only labels and enabled flags differ. A
  // default view reads "Starting…", while a started one without a task reads "No active task". An
  // empty clock means no time set, not zero left.
  const Case cases[] = {
      {"starting",
       TrayView{},
       {"No active task (off)", "--", "Complete (off)", "Pause (off)", "Add 5 minutes (off)", "--",
        "Show window", "Quit"},
       {"Quorvelle", "Starting…"}},
      {"no task",
       TrayView{true, false, "", "", "", false},
       {"No active task (off)", "--", "Complete (off)", "Pause (off)", "Add 5 minutes (off)", "--",
        "Show window", "Quit"},
       {"Quorvelle", "No active task"}},
      {"counting",
       counting(),
       {"Write (off)", "--", "Complete", "Pause", "Add 5 minutes", "--", "Show window", "Quit"},
       {"Write", "24:13 left"}},
      {"paused",
       paused,
       {"Write (off)", "--", "Complete", "Resume", "Add 5 minutes", "--", "Show window", "Quit"},
       {"Write", "24:13 left (paused)"}},
      {"no time set",
       counting("Read", ""),
       {"Read (off)", "--", "Complete", "Pause", "Add 5 minutes", "--", "Show window", "Quit"},
       {"Read", "No time set"}},
  };
  for (const Case& c : cases) {
    TrayMenuGate gate;
    // The gate has to know the task before menu() asks it for ids; an empty string stands for no
    // task.
    gate.show(c.view.hasTask ? c.view.taskId : "");
    EXPECT_EQ(labels(tray::menu(c.view, gate)), c.menu) << c.what;
    EXPECT_EQ(tray::tooltip(c.view), c.tooltip) << c.what;
  }
  EXPECT_EQ(tray::icon_name(paused, "org.q.Q"), "org.q.Q-paused");
  EXPECT_EQ(tray::icon_name(counting(), "org.q.Q"), "org.q.Q");
}

TEST(TrayMenu, TellsTheTrayOnlyWhatChanged) {
  TrayView paused = counting();
  paused.paused = true;
  TrayView next = counting("Read");
  next.taskId = "task-2";
  struct Case {
    const char* what;
    TrayView before, after;
    tray::Changes changes;
  };
  // The flags fit the icon, the tooltip and the menu, in that order. A passing second alters just
  // the tooltip, so the menu isn't sent again. Pausing alters all three, and on starting the
  // tooltip changes while the menu rows stay the same.
  const Case cases[] = {
      {"a second went by",
       counting("Write", "24:13"),
       counting("Write", "24:12"),
       {false, true, false}},
      {"nothing", counting(), counting(), {false, false, false}},
      {"paused", counting(), paused, {true, true, true}},
      {"the next task", counting(), next, {false, true, true}},
      {"started", TrayView{}, TrayView{true, false, "", "", "", false}, {false, true, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(tray::changes(c.before, c.after), c.changes) << c.what;
}

TEST(TrayMenu, AClickActsOnTheTaskTheMenuShowed) {
  const auto t0 = TrayMenuGate::Clock::time_point{} + 100s;
  TrayMenuGate gate;
  TrayView view = counting();
  gate.show(view.taskId);
  // Asks the gate at each call, so an id belongs to the task shown at that moment.
  auto id = [&gate](tray::MenuItem item, bool task_item) { return gate.id(item, task_item); };
  using Kind = tray::Click::Kind;
  struct Step {
    const char* what;
    std::int32_t id;
    const char* event;
    std::optional<tray::Click> click;
  };
  // All steps happen at t0. Hovering comes first with the same id as Complete, and the click after
  // it still acts, so an event other than "clicked" must not use up the item's second.
  const Step steps[] = {
      {"hovered", id(tray::kComplete, true), "hovered", std::nullopt},
      {"Complete", id(tray::kComplete, true), "clicked",
       tray::Click{Kind::kAct, TrayAction::kComplete, "task-1"}},
      {"Pause", id(tray::kPauseOrResume, true), "clicked",
       tray::Click{Kind::kAct, TrayAction::kPause, "task-1"}},
      {"Add 5 minutes", id(tray::kAddFiveMinutes, true), "clicked",
       tray::Click{Kind::kAct, TrayAction::kAddFiveMinutes, "task-1"}},
      {"Show window", id(tray::kShowWindow, false), "clicked",
       tray::Click{Kind::kShowWindow, {}, ""}},
      {"Quit", id(tray::kQuit, false), "clicked", tray::Click{Kind::kQuit, {}, ""}},
      {"the title", id(tray::kTitle, false), "clicked", std::nullopt},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(tray::click(view, gate, step.id, step.event, t0), step.click) << step.what;
  }

  // Paused, the same item resumes; with no task shown, task items do nothing.
  view.paused = true;
  // Two seconds later, because the same item already acted at t0 and would otherwise be refused.
  EXPECT_EQ(tray::click(view, gate, id(tray::kPauseOrResume, true), "clicked", t0 + 2s),
            (tray::Click{Kind::kAct, TrayAction::kResume, "task-1"}));
  // Gate and view are changed together. The id asked for next is fresh and the time is past the
  // limit, so it is the lack of a task that stops the click.
  gate.show("");
  view = TrayView{true, false, "", "", "", false};
  EXPECT_EQ(tray::click(view, gate, id(tray::kComplete, true), "clicked", t0 + 4s), std::nullopt);
}

}  // namespace
}  // namespace quorvelle
