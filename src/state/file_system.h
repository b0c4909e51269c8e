// The file operations the state store needs, behind an interface so tests
// can fail any one step (LevelDB's Env is the model). Every failure text is
// the operating system's own description of the error, such as "No space
// left on device". Calls block; the store runs them on its worker.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace quorvelle {

// What the store needs to know about a path, links followed.
struct FileInfo {
  bool exists = false;
  bool regular = false;
};

// One name in a directory, as the directory holds it: symbolic links are
// neither files nor directories here, so nothing listed leads elsewhere.
struct DirectoryEntry {
  enum class Kind { kFile, kDirectory, kOther };
  std::string name;
  Kind kind = Kind::kOther;
  std::uintmax_t size = 0;
};

// A file being written: append, then flush to stable storage, then close.
// Destroying it unclosed closes it without flushing.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual Status append(std::string_view data) = 0;
  virtual Status flush() = 0;
  virtual Status close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual Status create_directories(const std::filesystem::path& directory) = 0;
  virtual Result<FileInfo> stat(const std::filesystem::path& path) = 0;
  // The file a path finally names, symbolic links followed; the path itself
  // when nothing is there yet.
  virtual Result<std::filesystem::path> resolve_links(const std::filesystem::path& path) = 0;
  // The whole content of a regular file. Anything else (a directory, a FIFO,
  // a device) is refused without blocking: "not a regular file". A file of
  // more than `max_bytes` fails with "larger than N bytes".
  virtual Result<std::string> read_file(const std::filesystem::path& path,
                                        std::size_t max_bytes) = 0;
  // Calls `visit` with each line of a regular file, in order, without its
  // newline. A line longer than `max_line_bytes` comes as nullopt and is
  // never held whole, so memory stays bounded whatever the file holds.
  virtual Status read_lines(const std::filesystem::path& path, std::size_t max_line_bytes,
                            const std::function<void(std::optional<std::string_view>)>& visit) = 0;
  // A new, empty file; replaces a regular file of that name, never follows
  // a symbolic link there.
  virtual Result<std::unique_ptr<WritableFile>> open_for_writing(
      const std::filesystem::path& path) = 0;
  // Adds `data` (whole lines) at the end of the file, creating it when
  // missing (never through a symbolic link), and flushes it to stable
  // storage. When the write fails part way, the file is cut back to where
  // it ended before. A last line without its newline is one that a crash or
  // a power cut interrupted before its append was flushed (so it was never
  // acknowledged): it is cut off first, so that `data` starts a line of its
  // own and no broken line stays.
  virtual Status append_to_file(const std::filesystem::path& path, std::string_view data) = 0;
  // Replaces `to` in one step.
  virtual Status rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Renames unless `to` exists: false then, and nothing changed.
  virtual Result<bool> rename_no_replace(const std::filesystem::path& from,
                                         const std::filesystem::path& to) = 0;
  // Gives the file at `from` the second name `to` unless `to` exists: false
  // then, and nothing changed.
  virtual Result<bool> link_no_replace(const std::filesystem::path& from,
                                       const std::filesystem::path& to) = 0;
  virtual Status remove(const std::filesystem::path& path) = 0;
  // The names in `directory` ("." and ".." left out), in no set order.
  virtual Result<std::vector<DirectoryEntry>> list_directory(
      const std::filesystem::path& directory) = 0;
  // Makes finished renames in `directory` survive a power loss.
  virtual Status flush_directory(const std::filesystem::path& directory) = 0;
};

// The real file system through POSIX calls. Stateless; share it freely.
FileSystem& posix_file_system();

}  // namespace quorvelle
