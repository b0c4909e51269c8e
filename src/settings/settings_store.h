// The settings file, read once at start and written whole on each change.
// Thread-safe: the page's changes come on worker threads, the window's
// placement on the main thread as the program ends.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>

#include "result.h"
#include "settings/settings.h"
#include "state/file_system.h"

namespace quorvelle {

class SettingsStore {
 public:
  // Reads `path`: a file that is missing gives the defaults; one that
  // can't be read or parsed gives the defaults too, and one with bad values
  // keeps its good ones and defaults the bad, each with a line on stderr.
  // Such a file is kept aside (settings.json.damaged-<time>) by repair() or
  // the next change, before anything is written.
  SettingsStore(FileSystem& files, std::filesystem::path path,
                std::function<std::chrono::system_clock::time_point()> clock =
                    std::chrono::system_clock::now);

  Settings current() const;

  // Keeps a damaged file aside and writes the settings in use in its place
  // (nothing when the file was sound): called once by the copy that holds
  // the data directory's lock, so a bad file is out of the way at start.
  Status repair();

  // Applies `change` to the settings and writes the file (temporary file,
  // flush, rename). The settings in use change even when writing fails; a
  // damaged file that can't be kept aside is not written over.
  Status update(const std::function<void(Settings&)>& change);

  const std::filesystem::path& path() const { return path_; }

 private:
  FileSystem& files_;
  std::filesystem::path path_;
  std::function<std::chrono::system_clock::time_point()> clock_;
  // The file there at start couldn't be read: keep it before writing.
  bool damaged_ = false;
  mutable std::mutex mutex_;
  Settings settings_;
};

// The "language" setting in the user's settings file, read at start before
// anything else: "" when it has none or can't be read (the store reports
// that later). Reads, writes nothing, says nothing.
std::string language_setting(FileSystem& files = posix_file_system());

}  // namespace quorvelle
