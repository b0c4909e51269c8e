/*
 * Works out per-user paths from environment variables and the user database; none of the resulting
 * paths is created or checked on disk. Data and settings paths share a home lookup that tries HOME
 * first, while the usual state directory asks the user database directly, so the two can differ. A
 * failed home lookup becomes a Failure naming the directory wanted.
 */
#include "state/data_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace quorvelle {
namespace fs = std::filesystem;

namespace {

std::optional<fs::path> user_database_home() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when there is no fixed limit; the buffer is then 16384 bytes.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry yields 0 with `found` null, so both are tested.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || *found->pw_dir == '\0') {
    return std::nullopt;
  }
  // pw_dir points into `buffer`, so the path must copy it before returning.
  return fs::path(found->pw_dir);
}

std::optional<fs::path> home_directory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return fs::path(home);
  }
  return user_database_home();
}

}  // namespace

Result<fs::path> get_app_data_directory() {
#ifdef __APPLE__
  const auto home = home_directory();
  if (!home) return Failure{"Failed to get app data directory", ""};
  return *home / "Library" / "Application Support";
#else
  // An empty or relative value, such as "data", falls through to the home directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME");
      xdg != nullptr && fs::path(xdg).is_absolute()) {
    return fs::path(xdg);
  }
  const auto home = home_directory();
  if (!home) return Failure{"Failed to get app data directory", ""};
  return *home / ".local" / "share";
#endif
}

Result<fs::path> get_state_directory() {
  Result<fs::path> data = get_app_data_directory();
  if (!data) return data.failure();
  return data.value() / "quorvelle";
}

}  // namespace quorvelle

namespace quorvelle {

Result<fs::path> get_usual_state_directory() {
  const auto home = user_database_home();
  if (!home) return Failure{"Failed to get app data directory", ""};
#ifdef __APPLE__
  return *home / "Library" / "Application Support" / "quorvelle";
#else
  return *home / ".local" / "share" / "quorvelle";
#endif
}

}  // namespace quorvelle

namespace quorvelle {

Result<fs::path> get_settings_path() {
  fs::path config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME");
      xdg != nullptr && fs::path(xdg).is_absolute()) {
    config = xdg;
  } else if (const auto home = home_directory()) {
    config = *home / ".config";
  } else {
    return Failure{"Failed to get the configuration directory", ""};
  }
  return config / "quorvelle" / "settings.json";
}

}  // namespace quorvelle
