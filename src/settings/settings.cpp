/*
 * Turns the settings' JSON text into a Settings value and back, and passes the part the page edits
 * through a JSON object of its own. Two tables tie JSON keys to fields, and reading, writing and
 * applying loop over them; language, sync folder and window placement have their own code. The
 * same small readers serve two policies: reading a file collects problems and keeps defaults,
 * while a change from the page is refused whole at its first bad key. The functions share only
 * constants, so results travel in return values and the Settings passed in.
 */
#include "settings/settings.h"

#include <array>
#include <limits>

#include "i18n/translations.h"
#include "state/utf8.h"

namespace quorvelle {
namespace {

// A boolean setting's JSON key with a pointer to its member, so that one loop can serve whichever
// Settings object it is given.
struct Switch {
  const char* key;
  bool Settings::*field;
};

// Once a field exists, a row here is enough for its key to be read, written, required from the
// page and known to is_setting. Row order is also the order in which problems are reported.
constexpr std::array kSwitches{
    Switch{"alertWhenTimeRunsOut", &Settings::alertWhenTimeRunsOut},
    Switch{"playSound", &Settings::playSound},
    Switch{"headsUpOneMinuteBefore", &Settings::headsUpOneMinuteBefore},
    Switch{"openWhereLastClosed", &Settings::openWhereLastClosed},
    Switch{"pauseWhileAway", &Settings::pauseWhileAway},
    Switch{"showTrayIcon", &Settings::showTrayIcon},
    Switch{"showEstimateHints", &Settings::showEstimateHints},
};

// A whole number of minutes, within its range.
struct Minutes {
  const char* key;
  int Settings::*field;
  // Both bounds are themselves allowed values.
  int least;
  int most;
};

constexpr std::array kMinutes{
    Minutes{"awayAfterMinutes", &Settings::awayAfterMinutes,
            contract::settings::kAwayAfterMinutesLeast, contract::settings::kAwayAfterMinutesMost},
};

constexpr const char* kWindowKey = "window";
constexpr const char* kLanguageKey = "language";
constexpr const char* kSyncFolderKey = "syncFolder";
// Longer than any path the system takes (PATH_MAX).
constexpr std::size_t kMostPathBytes = 4096;

// Tells which keys the page may send. The window's key isn't one of them, so read_settings_text
// has to except it separately.
bool is_setting(const std::string& key) {
  if (key == kLanguageKey || key == kSyncFolderKey) return true;
  for (const Switch& item : kSwitches)
    if (key == item.key) return true;
  for (const Minutes& item : kMinutes)
    if (key == item.key) return true;
  return false;
}

// Sets the field only after the value has passed, so a caller keeps the earlier value just by
// noting the failure. 5.0 is refused, as the parser holds it as floating point.
Status read_minutes(const Minutes& item, const Json& value, Settings& settings) {
  const std::string range =
      " from " + std::to_string(item.least) + " to " + std::to_string(item.most);
  if (!value.is_number_integer())
    return Failure{std::string(item.key) + ": expected a whole number" + range, ""};
  // Compared at 64 bits before the cast: 4294967301 narrowed to a 32-bit int first would become 5
  // and might pass the range.
  const auto minutes = value.get<std::int64_t>();
  if (minutes < item.least || minutes > item.most)
    return Failure{std::string(item.key) + ": expected a whole number" + range, ""};
  settings.*item.field = static_cast<int>(minutes);
  return success();
}

// The empty string is let through on its own because is_language_tag refuses it. "pt-BR" passes;
// "pt_BR" fails on the underscore.
Status read_language(const Json& value, Settings& settings) {
  if (!value.is_string() ||
      (!value.get<std::string>().empty() && !is_language_tag(value.get<std::string>())))
    return Failure{"language: expected a language tag such as \"de\" or \"pt-BR\", or \"\"", ""};
  settings.language = value.get<std::string>();
  return success();
}

Status read_sync_folder(const Json& value, Settings& settings) {
  const Failure refused{"syncFolder: expected an absolute path, or \"\"", ""};
  if (!value.is_string()) return refused;
  const std::string folder = value.get<std::string>();
  // The empty test comes first because front() needs a character to return. "~/Sync" fails for
  // want of a leading slash, and a null character would cut the path short wherever it is taken as
  // a C string.
  if (!folder.empty() && (folder.front() != '/' || folder.size() > kMostPathBytes ||
                          folder.find('\0') != std::string::npos || !is_valid_utf8(folder)))
    return refused;
  settings.syncFolder = folder;
  return success();
}

// The range includes its ends: 1000000 passes, 1000001 doesn't. Negative numbers pass too, as a
// corner may lie left of or above the origin; parse_placement checks the size itself.
Result<int> coordinate(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return Failure{"window." + std::string(key) + ": missing", ""};
  if (!found->is_number_integer())
    return Failure{"window." + std::string(key) + ": expected a whole number", ""};
  const auto value = found->get<std::int64_t>();
  // Far beyond any desktop, and what fits the arithmetic done with them.
  if (value < -1'000'000 || value > 1'000'000)
    return Failure{"window." + std::string(key) + ": out of range", ""};
  return static_cast<int>(value);
}

// All or nothing: one missing or bad number fails the whole placement, so a window never gets half
// of its geometry.
Result<WindowPlacement> parse_placement(const Json& value) {
  if (!value.is_object()) return Failure{"window: expected an object", ""};
  WindowPlacement placement;
  for (auto [key, field] :
       {std::pair{"x", &WindowPlacement::x}, std::pair{"y", &WindowPlacement::y},
        std::pair{"width", &WindowPlacement::width},
        std::pair{"height", &WindowPlacement::height}}) {
    Result<int> read = coordinate(value, key);
    if (!read) return read.failure();
    placement.*field = read.value();
  }
  if (placement.width < 1 || placement.height < 1)
    return Failure{"window: the size must be positive", ""};
  // Unlike the four numbers this may be absent, which leaves it false; present with another type,
  // it fails the placement.
  if (const auto maximized = value.find("maximized"); maximized != value.end()) {
    if (!maximized->is_boolean()) return Failure{"window.maximized: expected a boolean", ""};
    placement.maximized = maximized->get<bool>();
  }
  return placement;
}

}  // namespace

Result<SettingsReading> read_settings_text(std::string_view text) {
  Result<Json> parsed = parse_strict_json(text);
  if (!parsed) return parsed.failure();
  const Json& document = parsed.value();
  if (!document.is_object()) return Failure{"expected a JSON object", ""};
  SettingsReading reading;
  Settings& settings = reading.settings;
  // A bad value leaves its setting at the default and the others as they are.
  auto note = [&reading](const Status& read) {
    if (!read) reading.problems.push_back(read.failure().text);
  };
  for (const Switch& item : kSwitches) {
    const auto found = document.find(item.key);
    if (found == document.end()) continue;  // an older file: the default holds
    if (found->is_boolean()) {
      settings.*item.field = found->get<bool>();
    } else {
      note(Failure{std::string(item.key) + ": expected a boolean", ""});
    }
  }
  for (const Minutes& item : kMinutes) {
    if (const auto found = document.find(item.key); found != document.end()) {
      note(read_minutes(item, *found, settings));
    }
  }
  if (const auto language = document.find(kLanguageKey); language != document.end()) {
    note(read_language(*language, settings));
  }
  if (const auto folder = document.find(kSyncFolderKey); folder != document.end()) {
    note(read_sync_folder(*folder, settings));
  }
  if (const auto window = document.find(kWindowKey); window != document.end()) {
    Result<WindowPlacement> placement = parse_placement(*window);
    if (placement) {
      settings.lastPlacement = placement.value();
    } else {
      note(placement.failure());
    }
  }
  // A known key with a bad value is left out as well. Kept here, it would be written back by
  // serialize_settings over the default that replaced it.
  for (const auto& [key, value] : document.items()) {
    if (!is_setting(key) && key != kWindowKey) settings.unknownKeys[key] = value;
  }
  return reading;
}

// The problem returned is the first in the order of the checks, not of the text: with a bad
// "window" written ahead of a bad "playSound", the failure names "playSound".
Result<Settings> parse_settings(std::string_view text) {
  Result<SettingsReading> read = read_settings_text(text);
  if (!read) return read.failure();
  if (!read.value().problems.empty()) return Failure{read.value().problems.front(), ""};
  return std::move(read.value().settings);
}

std::string serialize_settings(const Settings& settings) {
  Json document = settings_switches(settings);
  // Without a placement no "window" key is written, which reads back as no placement.
  if (const auto& placement = settings.lastPlacement) {
    document[kWindowKey] = Json{{"x", placement->x},
                                {"y", placement->y},
                                {"width", placement->width},
                                {"height", placement->height},
                                {"maximized", placement->maximized}};
  }
  // Coming last, these would overwrite a known key of the same name; read_settings_text keeps such
  // names out of them.
  for (const auto& [key, value] : settings.unknownKeys.items()) document[key] = value;
  // With `replace`, invalid UTF-8 in a string becomes U+FFFD, where the default handler would
  // throw.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

Json settings_switches(const Settings& settings) {
  Json switches = Json::object();
  for (const Switch& item : kSwitches) switches[item.key] = settings.*item.field;
  for (const Minutes& item : kMinutes) switches[item.key] = settings.*item.field;
  switches[kLanguageKey] = settings.language;
  switches[kSyncFolderKey] = settings.syncFolder;
  return switches;
}

Status apply_settings_switches(const Json& switches, Settings& settings) {
  if (!switches.is_object()) return Failure{"expected a JSON object", ""};
  // Changes go to a copy, so a failure at a later key leaves `settings` untouched. The copy also
  // carries over the placement and unknown keys, which the page doesn't send.
  Settings changed = settings;
  for (const Switch& item : kSwitches) {
    const auto found = switches.find(item.key);
    if (found == switches.end()) return Failure{std::string(item.key) + ": missing", ""};
    if (!found->is_boolean()) return Failure{std::string(item.key) + ": expected a boolean", ""};
    changed.*item.field = found->get<bool>();
  }
  for (const Minutes& item : kMinutes) {
    const auto found = switches.find(item.key);
    if (found == switches.end()) return Failure{std::string(item.key) + ": missing", ""};
    if (Status read = read_minutes(item, *found, changed); !read) return read.failure();
  }
  // Optional: a page from before languages leaves the setting as it is.
  if (const auto language = switches.find(kLanguageKey); language != switches.end()) {
    if (Status read = read_language(*language, changed); !read) return read.failure();
  }
  if (const auto folder = switches.find(kSyncFolderKey); folder != switches.end()) {
    if (Status read = read_sync_folder(*folder, changed); !read) return read.failure();
  }
  // Refuses "window" too, and a misspelt key is reported rather than dropped.
  for (const auto& [key, value] : switches.items()) {
    if (!is_setting(key)) return Failure{key + ": not a setting", ""};
  }
  settings = std::move(changed);
  return success();
}

}  // namespace quorvelle
