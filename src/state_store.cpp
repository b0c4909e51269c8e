/*
 * Loads and saves the whole application state as one JSON document. A load turns bytes into
 * checked UTF-8 and then into an AppState, moving on to the backup when that parse fails. A save
 * runs the other way and completes the text under a temporary name before a rename puts it in
 * place, which is why a load can go without the save lock. The file helpers report failures as the
 * operating system's text, and the save adds which step failed.
 */
#include "state_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "log.h"
#include "timestamp.h"
#include "utf8.h"

namespace quorvelle {
namespace fs = std::filesystem;

namespace {

std::string os_error_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// Call this straight after the failed call, since a later library call may change errno.
std::string errno_text() { return os_error_text(errno); }

std::optional<fs::path> home_directory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return fs::path(home);
  }
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no size, and the fixed size then serves instead.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry yields a return of 0 with a null result, so both are tested. The
  // strings of the entry live in the buffer; the path returned below copies the directory before
  // the buffer goes.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || *found->pw_dir == '\0') {
    return std::nullopt;
  }
  return fs::path(found->pw_dir);
}

// "Exists" follows symbolic links; any failure to get the metadata counts
// as missing.
bool path_exists(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The path is taken by value, so the caller's stays as it was. Replacing ".json" with ".json.bak"
// turns state.json into state.json.bak.
fs::path with_extension(fs::path path, const char* extension) {
  return path.replace_extension(extension);
}

// The whole file, checked to be UTF-8; the failure is the OS error's text.
// Sized from the file's length up front: one allocation, no regrowth.
Result<std::string> read_utf8_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure{errno_text(), ""};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Kept before the close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    return Failure{os_error_text(error), ""};
  }
  // The extra byte leaves room for the read that finds the end: a 100-byte file gets a 101-byte
  // buffer, the first read can fill 100 and the next returns 0 without any growth. It also keeps
  // the buffer from being empty, which doubling could never enlarge.
  std::string text(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 1, '\0');
  std::size_t length = 0;
  for (;;) {
    if (length == text.size()) text.resize(text.size() * 2);  // the file grew
    const ssize_t count = ::read(fd, text.data() + length, text.size() - length);
    if (count == 0) break;
    if (count < 0) {
      // A signal interrupted the read before any data came, so the same read is tried again.
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return Failure{os_error_text(error), ""};
    }
    length += static_cast<std::size_t>(count);
  }
  ::close(fd);
  // Drops the spare bytes, which would otherwise reach the parser as NULs.
  text.resize(length);
  if (!is_valid_utf8(text)) return Failure{"stream did not contain valid UTF-8", ""};
  return text;
}

// Writes all of `text`, then flushes it to stable storage before closing, so
// that the rename that follows can't publish an empty or partial file.
Status write_durably(const fs::path& path, const std::string& text) {
  // Truncation clears whatever an earlier, interrupted save left under this name. The process's
  // umask narrows the permissions asked for here.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Failure{errno_text(), ""};
  std::size_t written = 0;
  while (written < text.size()) {
    // One write may take fewer bytes than it was offered, so the loop continues from the count
    // accepted so far.
    const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return Failure{os_error_text(error), ""};
    }
    written += static_cast<std::size_t>(count);
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return Failure{os_error_text(error), ""};
  }
  // Some file systems report a delayed write error at close, so a failure here still counts as a
  // failed write.
  if (::close(fd) != 0) return Failure{errno_text(), ""};
  return success();
}

// Makes a finished rename durable. The save has succeeded whatever this
// returns, so a failure here is not reported.
void flush_directory(const fs::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Result<fs::path> get_app_data_directory() {
#ifdef __APPLE__
  const auto home = home_directory();
  if (!home) return Failure{"Failed to get app data directory", ""};
  return *home / "Library" / "Application Support";
#else
  // An empty value isn't an absolute path either, so it is treated like an unset one.
  if (const char* xdg = std::getenv("XDG_DATA_HOME");
      xdg != nullptr && fs::path(xdg).is_absolute()) {
    return fs::path(xdg);
  }
  const auto home = home_directory();
  if (!home) return Failure{"Failed to get app data directory", ""};
  return *home / ".local" / "share";
#endif
}

Result<fs::path> get_state_file_path() {
  Result<fs::path> data_directory = get_app_data_directory();
  if (!data_directory) return data_directory.failure();
  const fs::path directory = data_directory.value() / "quorvelle";
  std::error_code error;
  // Passing an error code keeps this from throwing; a directory that already exists is no error.
  fs::create_directories(directory, error);
  if (error) return Failure{"Failed to create app data directory", error.message()};
  return directory / "state.json";
}

Result<AppState> load_state_from_disk() {
  Result<fs::path> path = get_state_file_path();
  if (!path) return path.failure();
  const fs::path& state_path = path.value();

  // A first run ends here, with a fresh state and no failure for the caller to handle.
  if (!path_exists(state_path)) {
    log_info("State file does not exist, creating new state");
    return create_empty_state();
  }

  Result<std::string> text = read_utf8_file(state_path);
  if (!text) {
    log_error("Failed to read state file: " + text.failure().text);
    return create_empty_state();
  }

  Result<AppState> state = parse_app_state(text.value());
  if (state) {
    log_info("Successfully loaded state from disk");
    return state;
  }
  log_error("Failed to parse state file: " + state.failure().text);

  const fs::path backup_path = with_extension(state_path, ".json.bak");
  if (!path_exists(backup_path)) {
    log_info("No backup available, creating new state");
    return create_empty_state();
  }
  log_info("Attempting to load from backup");
  Result<std::string> backup_text = read_utf8_file(backup_path);
  // Once a backup exists, trouble with it is returned as a failure instead of being replaced by an
  // empty state, so the caller can tell lost data from a first run.
  if (!backup_text) return backup_text.failure();
  Result<AppState> backup = parse_app_state(backup_text.value());
  if (!backup) return Failure{"Failed to parse backup state file", backup.failure().text};
  log_info("Successfully loaded state from backup");
  return backup;
}

Result<AppState> save_state_to_disk(const AppState& state) {
  // Every save uses the same temporary name: two at once must not interleave.
  static std::mutex save_mutex;
  // Held until the function returns, so the backup copy and the rename are covered as well as the
  // temporary file.
  std::lock_guard lock(save_mutex);

  Result<fs::path> path = get_state_file_path();
  if (!path) return path.failure();
  const fs::path& state_path = path.value();
  const fs::path temp_path = with_extension(state_path, ".json.tmp");
  const fs::path backup_path = with_extension(state_path, ".json.bak");

  // The caller's state is left alone; it learns the new stamps from the copy returned at the end.
  AppState stamped = state;
  stamped.meta.lastSavedAt = host_timestamp(std::chrono::system_clock::now());
  stamped.meta.appVersion = std::string(kAppVersion);

  // Serialising comes before any state file is opened, so text that can't be produced leaves the
  // files untouched.
  Result<std::string> text = serialize_app_state(stamped);
  if (!text) return Failure{"Failed to serialize state", text.failure().text};

  if (Status written = write_durably(temp_path, text.value()); !written) {
    return Failure{"Failed to write temp state file", written.failure().text};
  }

  if (path_exists(state_path)) {
    std::error_code error;
    // A copy, not a rename, keeps state.json in place the whole time. The temporary file is
    // already complete by now, so a failed write never costs the previous backup.
    fs::copy_file(state_path, backup_path, fs::copy_options::overwrite_existing, error);
    if (error) return Failure{"Failed to create backup", error.message()};
  }

  // Both names are in one directory, hence on one file system, where rename replaces the target in
  // a single step.
  if (::rename(temp_path.c_str(), state_path.c_str()) != 0) {
    return Failure{"Failed to rename temp file to state file", errno_text()};
  }
  // The file's own flush doesn't cover its directory entry, which the rename has just changed.
  flush_directory(state_path.parent_path());

  log_info("State saved successfully");
  return stamped;
}

}  // namespace quorvelle
