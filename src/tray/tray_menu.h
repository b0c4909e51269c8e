// What the tray icon shows, as data: its menu, its tooltip, its icon's
// name, what changed between two views, and what a click on the menu asks
// for. The bus side (shell/bus/tray_icon) only puts these on the wire.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell.h"
#include "tray/tray_menu_gate.h"

namespace quorvelle::tray {

// The menu's entries, numbered as the gate numbers its items.
enum MenuItem : std::int32_t {
  kTitle = 1,
  kFirstSeparator,
  kComplete,
  kPauseOrResume,
  kAddFiveMinutes,
  kSecondSeparator,
  kShowWindow,
  kQuit,
};

struct MenuEntry {
  // The id the tray sends back on a click (see TrayMenuGate).
  std::int32_t id = 0;
  bool separator = false;
  std::string label;
  bool enabled = true;
  bool operator==(const MenuEntry&) const = default;
};

// The menu for `view`, its task items' ids from `gate`.
std::vector<MenuEntry> menu(const shell::TrayView& view, const TrayMenuGate& gate);

struct Tooltip {
  std::string title;
  std::string text;
  bool operator==(const Tooltip&) const = default;
};

Tooltip tooltip(const shell::TrayView& view);

// The themed icon's name: the app's, or its paused form.
std::string icon_name(const shell::TrayView& view, const std::string& app_icon);

// What a tray must be told after the view went from `before` to `after`.
struct Changes {
  bool icon = false;
  bool tooltip = false;
  bool menu = false;
  bool operator==(const Changes&) const = default;
};
Changes changes(const shell::TrayView& before, const shell::TrayView& after);

// What a click asks for.
struct Click {
  enum class Kind { kAct, kShowWindow, kQuit } kind;
  // For kAct: what to do, to which task.
  shell::TrayAction action = shell::TrayAction::kComplete;
  std::string taskId;
  bool operator==(const Click&) const = default;
};

// What `event` on the entry with `id` asks for at `now`, if anything: only
// "clicked" counts, and only what the gate lets through; a task item with no
// task shown does nothing.
std::optional<Click> click(const shell::TrayView& view, TrayMenuGate& gate, std::int32_t id,
                           const std::string& event, TrayMenuGate::Clock::time_point now);

}  // namespace quorvelle::tray
