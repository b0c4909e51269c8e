#include "settings/settings_store.h"

#include "log.h"
#include "state/durable_write.h"

namespace quorvelle {
namespace {

// Settings are a few hundred bytes; anything near this is not ours.
constexpr std::size_t kMaxSettingsBytes = 1u << 20;

Settings read_settings(FileSystem& files, const std::filesystem::path& path) {
  Result<FileInfo> info = files.stat(path);
  if (info && !info.value().exists) return Settings{};
  Result<std::string> text =
      info ? files.read_file(path, kMaxSettingsBytes) : Result<std::string>(info.failure());
  Result<Settings> settings =
      text ? parse_settings(text.value()) : Result<Settings>(text.failure());
  if (settings) return std::move(settings.value());
  log_error("Ignoring the settings file " + path.string() + ": " + settings.failure().text +
            "; using the defaults");
  return Settings{};
}

}  // namespace

SettingsStore::SettingsStore(FileSystem& files, std::filesystem::path path)
    : files_(files), path_(std::move(path)), settings_(read_settings(files_, path_)) {}

Settings SettingsStore::current() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

Status SettingsStore::update(const std::function<void(Settings&)>& change) {
  std::lock_guard lock(mutex_);
  change(settings_);
  if (Status made = files_.create_directories(path_.parent_path()); !made) {
    return Failure{"Failed to save settings", made.failure().text};
  }
  if (Status written = replace_file_atomically(files_, path_, serialize_settings(settings_));
      !written) {
    return Failure{"Failed to save settings", written.failure().text};
  }
  return success();
}

}  // namespace quorvelle
