/*
 * Derives the tray's menu, tooltip and icon name from a view, and turns a menu click back into a
 * request. The gate links the two directions: it builds the ids that the menu hands out and later
 * decodes the one that comes back. Comparing two views tells which of the three outputs needs
 * sending again.
 */
#include "tray/tray_menu.h"

#include "i18n/translations.h"

namespace quorvelle::tray {
namespace {

// Both directions use this: such items get ids tied to the current task, and their clicks are
// ignored when the view has none.
bool acts_on_task(std::int32_t item) {
  return item == kComplete || item == kPauseOrResume || item == kAddFiveMinutes;
}

}  // namespace

std::vector<MenuEntry> menu(const shell::TrayView& view, const TrayMenuGate& gate) {
  const bool task = view.hasTask;
  auto entry = [&gate](MenuItem item, std::string label, bool enabled = true) {
    return MenuEntry{gate.id(item, acts_on_task(item)), false, std::move(label), enabled};
  };
  // Separators have ids too, but a click on one ends in the default case below.
  auto separator = [&gate](MenuItem item) {
    return MenuEntry{gate.id(item, false), true, "", true};
  };
  return {
      entry(kTitle, task ? view.title : tr("No active task"), false),
      separator(kFirstSeparator),
      entry(kComplete, tr("Complete"), task),
      entry(kPauseOrResume, view.paused ? tr("Resume") : tr("Pause"), task),
      entry(kAddFiveMinutes, tr("Add 5 minutes"), task),
      separator(kSecondSeparator),
      entry(kShowWindow, tr("Show window")),
      entry(kQuit, tr("Quit")),
  };
}

Tooltip tooltip(const shell::TrayView& view) {
  // The first condition that holds decides, so a missing task hides any clock. With untranslated
  // texts, a paused task with clock "12:30" reads "12:30 left (paused)".
  std::string text = !view.running        ? tr("Starting…")
                     : !view.hasTask      ? tr("No active task")
                     : view.clock.empty() ? tr("No time set")
                                          : text_format(tr("%s left"), view.clock.c_str());
  if (view.hasTask && view.paused) text += tr(" (paused)");
  return Tooltip{view.hasTask ? view.title : "Quorvelle", std::move(text)};
}

std::string icon_name(const shell::TrayView& view, const std::string& app_icon) {
  return view.paused ? app_icon + "-paused" : app_icon;
}

Changes changes(const shell::TrayView& before, const shell::TrayView& after) {
  const bool icon = after.paused != before.paused;
  const bool text = after.clock != before.clock || after.title != before.title ||
                    after.hasTask != before.hasTask || after.running != before.running;
  // The task's id counts even when the titles match, because the ids of the task items change with
  // the task. The clock doesn't appear in the menu, so a tick alone refreshes just the tooltip.
  const bool menu = after.hasTask != before.hasTask || after.paused != before.paused ||
                    after.title != before.title || after.taskId != before.taskId;
  return Changes{icon, text || icon, menu};
}

std::optional<Click> click(const shell::TrayView& view, TrayMenuGate& gate, std::int32_t id,
                           const std::string& event, TrayMenuGate::Clock::time_point now) {
  // Tested before the gate, so that other events don't use up an item's one click a second.
  if (event != "clicked") return std::nullopt;
  const std::optional<std::int32_t> item = gate.click(id, now);
  if (!item) return std::nullopt;
  if (acts_on_task(*item) && !view.hasTask) return std::nullopt;
  // Taken from the gate, not from the view, so that the request names the task the gate's current
  // turn stands for.
  const std::string& task = gate.task();
  switch (*item) {
    case kComplete:
      return Click{Click::Kind::kAct, shell::TrayAction::kComplete, task};
    case kPauseOrResume:
      return Click{Click::Kind::kAct,
                   view.paused ? shell::TrayAction::kResume : shell::TrayAction::kPause, task};
    case kAddFiveMinutes:
      return Click{Click::Kind::kAct, shell::TrayAction::kAddFiveMinutes, task};
    case kShowWindow:
      return Click{Click::Kind::kShowWindow, {}, ""};
    case kQuit:
      return Click{Click::Kind::kQuit, {}, ""};
    default:
      return std::nullopt;
  }
}

}  // namespace quorvelle::tray
