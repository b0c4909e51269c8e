#include "settings/settings_store.h"

#include "log.h"
#include "state/data_directory.h"
#include "state/durable_write.h"
#include "state/keep_aside.h"

namespace quorvelle {
namespace {

// Settings are a few hundred bytes; anything near this is not ours.
constexpr std::size_t kMaxSettingsBytes = 1u << 20;

// The settings in the file: every good value, and the default for each bad
// one (or for all, when the file can't be read), with `damaged` set when a
// file is there that isn't sound.
Settings read_settings(FileSystem& files, const std::filesystem::path& path, bool& damaged) {
  Result<FileInfo> info = files.stat(path);
  if (info && !info.value().exists) return Settings{};
  Result<std::string> text =
      info ? files.read_file(path, kMaxSettingsBytes) : Result<std::string>(info.failure());
  Result<SettingsReading> reading =
      text ? read_settings_text(text.value()) : Result<SettingsReading>(text.failure());
  if (!reading) {
    log_error("Ignoring the settings file " + path.string() + ": " + reading.failure().text +
              "; using the defaults");
    damaged = true;
    return Settings{};
  }
  for (const std::string& problem : reading.value().problems) {
    log_error("Ignoring a setting in " + path.string() + ": " + problem + "; using its default");
    damaged = true;
  }
  return std::move(reading.value().settings);
}

}  // namespace

std::string language_setting(FileSystem& files) {
  Result<std::filesystem::path> path = get_settings_path();
  if (!path) return "";
  Result<std::string> text = files.read_file(path.value(), kMaxSettingsBytes);
  Result<SettingsReading> reading =
      text ? read_settings_text(text.value()) : Result<SettingsReading>(text.failure());
  return reading ? reading.value().settings.language : "";
}

SettingsStore::SettingsStore(FileSystem& files, std::filesystem::path path,
                             std::function<std::chrono::system_clock::time_point()> clock)
    : files_(files),
      path_(std::move(path)),
      clock_(std::move(clock)),
      settings_(read_settings(files_, path_, damaged_)) {}

Settings SettingsStore::current() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

Status SettingsStore::repair() {
  {
    std::lock_guard lock(mutex_);
    if (!damaged_) return success();
  }
  return update([](Settings&) {});
}

Status SettingsStore::update(const std::function<void(Settings&)>& change) {
  std::lock_guard lock(mutex_);
  change(settings_);
  if (Status made = create_directories_durably(files_, path_.parent_path()); !made) {
    return Failure{"Failed to save settings", made.failure().text};
  }
  if (damaged_) {
    // A file is kept under a second name and left in place for the rename
    // below to replace, so that no crash or power cut finds none there.
    Result<FileInfo> info = files_.stat(path_);
    const bool regular = info && info.value().regular;
    Result<std::filesystem::path> kept =
        regular ? keep_copy_aside(files_, path_, clock_()) : keep_aside(files_, path_, clock_());
    if (kept && regular) {
      if (Status flushed = files_.flush_directory(path_.parent_path()); !flushed) {
        kept = flushed.failure();
      }
    }
    if (!kept) return Failure{"Failed to keep the damaged settings file", kept.failure().text};
    log_info("Kept the damaged settings file as " + kept.value().string());
    damaged_ = false;
  }
  if (Status written = replace_file_atomically(files_, path_, serialize_settings(settings_));
      !written) {
    return Failure{"Failed to save settings", written.failure().text};
  }
  return success();
}

}  // namespace quorvelle
