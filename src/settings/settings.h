// The user's settings: how the program alerts and where its window opens.
// Kept in their own file, apart from the tasks, in the user's configuration
// directory:
//   $XDG_CONFIG_HOME/quorvelle/settings.json (else ~/.config/quorvelle/...)
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "contract.h"
#include "result.h"
#include "state/strict_json.h"

namespace quorvelle {

// The window as it was when the program last ended: outer top-left corner
// and inner size, logical units.
struct WindowPlacement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;

  bool operator==(const WindowPlacement&) const = default;
};

// Each default is the contract's.
struct Settings {
  bool alertWhenTimeRunsOut = contract::settings::kAlertWhenTimeRunsOut;
  bool playSound = contract::settings::kPlaySound;
  bool headsUpOneMinuteBefore = contract::settings::kHeadsUpOneMinuteBefore;
  bool openWhereLastClosed = contract::settings::kOpenWhereLastClosed;
  // While the user is away (asleep, locked, idle): pause the active task
  // rather than let it count on; and how long without input counts as away.
  bool pauseWhileAway = contract::settings::kPauseWhileAway;
  int awayAfterMinutes = contract::settings::kAwayAfterMinutes;
  // An icon in the desktop's tray, where it has one.
  bool showTrayIcon = contract::settings::kShowTrayIcon;
  // Under the editor's time fields, how long tasks of that size really took.
  bool showEstimateHints = contract::settings::kShowEstimateHints;
  // The interface's language as a BCP 47 tag ("pt-BR"); "" follows the desktop.
  std::string language{contract::settings::kLanguage};
  // The folder a file-sync engine shares between the user's machines, as an
  // absolute path; "" is no sync.
  std::string syncFolder{contract::settings::kSyncFolder};
  std::optional<WindowPlacement> lastPlacement;
  // Keys this version doesn't know, written back as they came: a newer
  // version's settings survive a run of this one.
  Json unknownKeys = Json::object();
};

// What a settings file holds: each good value, the default for each bad one,
// and what was wrong with those ("awayAfterMinutes: expected ..."), in the
// file's order of settings; no problems for a sound file.
struct SettingsReading {
  Settings settings;
  std::vector<std::string> problems;
};

// Fails only when the text isn't a JSON object at all (or too deep or large).
Result<SettingsReading> read_settings_text(std::string_view text);
// Strict: fails naming the first bad key and what is wrong with it.
Result<Settings> parse_settings(std::string_view text);
std::string serialize_settings(const Settings& settings);

// The settings the page shows, as a JSON object; and the same read back
// into `settings`, every key required.
Json settings_switches(const Settings& settings);
Status apply_settings_switches(const Json& switches, Settings& settings);

}  // namespace quorvelle
