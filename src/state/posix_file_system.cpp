/*
 * Carries out the state store's file operations with POSIX calls and turns each error number into
 * the system's own message. Calls share no state: a path is opened, worked on and closed within
 * one call, except that open_for_writing hands its descriptor to a writable file object, which the
 * caller then appends to, flushes and closes in that order. Appending to an existing file uses the
 * same object after finding and cutting off an unfinished last line. Interrupted reads and writes
 * are retried, and links are followed or refused call by call.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "state/file_system.h"

namespace quorvelle {
namespace fs = std::filesystem;

namespace {

Failure os_failure(int error) {
  return Failure{std::error_code(error, std::generic_category()).message(), ""};
}

// Must run before any other call that could change errno. In a return statement the Failure is
// built before local objects are destroyed, so a destructor's close can't spoil the message.
Failure errno_failure() { return os_failure(errno); }

// Sole owner of its descriptor; -1 marks it as already closed.
class PosixWritableFile final : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}
  ~PosixWritableFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Status append(std::string_view data) override {
    // write may take fewer bytes than offered, so the loop drops what was taken and offers the
    // rest. Empty data succeeds without a system call.
    while (!data.empty()) {
      const ssize_t count = ::write(fd_, data.data(), data.size());
      if (count < 0) {
        if (errno == EINTR) continue;
        return errno_failure();
      }
      data.remove_prefix(static_cast<std::size_t>(count));
    }
    return success();
  }

  Status flush() override {
    if (::fsync(fd_) != 0) return errno_failure();
    return success();
  }

  Status close() override {
    const int fd = fd_;
    // Cleared before the close, so that even after a failed close the destructor doesn't close the
    // number again; by then it could belong to another open file.
    fd_ = -1;
    if (::close(fd) != 0) return errno_failure();
    return success();
  }

 private:
  int fd_;
};

// Where the file's last whole line ends (after its newline; 0 when none
// does): what follows is a line that an interrupted append left unfinished.
Result<off_t> end_of_last_line(int fd, off_t size) {
  char chunk[4096];
  // Scans backwards in blocks, so a long file costs little when its last newline is near the end.
  // With a size of 10000 the blocks start at 5904, 1808 and 0.
  for (off_t end = size; end > 0;) {
    const off_t start = std::max<off_t>(0, end - static_cast<off_t>(sizeof chunk));
    const auto length = static_cast<std::size_t>(end - start);
    if (::pread(fd, chunk, length, start) != static_cast<ssize_t>(length)) return errno_failure();
    for (std::size_t i = length; i > 0; --i) {
      // i - 1 is the newline's index, so start + i is the offset just after it. For "ab\ncd" that
      // is 3, and the caller cuts off "cd".
      if (chunk[i - 1] == '\n') return start + static_cast<off_t>(i);
    }
    end = start;
  }
  return off_t{0};
}

class PosixFileSystem final : public FileSystem {
 public:
  Status append_to_file(const fs::path& path, std::string_view data) override {
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return errno_failure();
    // Owns the descriptor from here on, so each early return below closes it.
    PosixWritableFile file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) return errno_failure();
    if (!S_ISREG(info.st_mode)) return Failure{"not a regular file", ""};
    Result<off_t> end = end_of_last_line(fd, info.st_size);
    if (!end) return end.failure();
    // O_APPEND places each write at the file's current end, so after this cut the new data follows
    // the last newline directly.
    if (end.value() != info.st_size && ::ftruncate(fd, end.value()) != 0) return errno_failure();
    if (Status written = file.append(data); !written) {
      // No half line stays behind to spoil the next one.
      (void)::ftruncate(fd, end.value());
      return written;
    }
    if (Status flushed = file.flush(); !flushed) return flushed;
    return file.close();
  }

  Status create_directories(const fs::path& directory) override {
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) return Failure{error.message(), ""};
    return success();
  }

  Result<FileInfo> stat(const fs::path& path) override {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
      // A missing name, or a parent that isn't a directory, is an answer (exists is false) and not
      // a failure. Other errors, such as denied access, are failures.
      if (errno == ENOENT || errno == ENOTDIR) return FileInfo{};
      return errno_failure();
    }
    return FileInfo{true, S_ISREG(info.st_mode)};
  }

  Result<fs::path> resolve_links(const fs::path& path) override {
    struct stat info {};
    // Only a link in the last component is resolved. Otherwise the path comes back exactly as
    // given, which lets the store detect a link by comparing the two paths.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::error_code error;
    fs::path target = fs::weakly_canonical(path, error);
    if (error) return Failure{error.message(), ""};
    return target;
  }

  Result<std::string> read_file(const fs::path& path, std::size_t max_bytes) override {
    // Non-blocking, so that a FIFO in the file's place can't stall the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno_failure();
    struct Closer {
      int fd;
      ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return errno_failure();
    if (!S_ISREG(info.st_mode)) return Failure{"not a regular file", ""};
    const auto too_large = [max_bytes] {
      return Failure{"larger than " + std::to_string(max_bytes) + " bytes", ""};
    };
    if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) return too_large();
    // Sized from the file's length: one allocation, and one byte more shows
    // a file that grew meanwhile.
    std::string text(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t length = 0;
    for (;;) {
      if (length == text.size()) {
        if (text.size() > max_bytes) return too_large();
        // Doubles up to one byte past the limit; filling that last byte proves the file too large.
        // With a limit of 100 and a starting buffer of 11, the sizes go 22, 44, 88, 101.
        text.resize(std::min(text.size() * 2, max_bytes + 1));
      }
      const ssize_t count = ::read(fd, text.data() + length, text.size() - length);
      if (count == 0) break;
      if (count < 0) {
        if (errno == EINTR) continue;
        return errno_failure();
      }
      length += static_cast<std::size_t>(count);
    }
    if (length > max_bytes) return too_large();
    // Drops the unused tail, including the extra byte.
    text.resize(length);
    return text;
  }

  Status read_lines(const fs::path& path, std::size_t max_line_bytes,
                    const std::function<void(std::optional<std::string_view>)>& visit) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno_failure();
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      return Failure{"not a regular file", ""};
    }
    std::string line;
    bool overlong = false;
    const auto end_line = [&] {
      if (overlong) {
        visit(std::nullopt);
      } else {
        // The view points into the reused buffer, so the visitor must copy what it wants to keep.
        visit(std::string_view(line));
      }
      line.clear();
      overlong = false;
    };
    std::vector<char> chunk(64 * 1024);
    for (;;) {
      const ssize_t count = ::read(fd, chunk.data(), chunk.size());
      if (count < 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        return os_failure(error);
      }
      if (count == 0) break;
      std::string_view rest(chunk.data(), static_cast<std::size_t>(count));
      while (!rest.empty()) {
        const std::size_t newline = rest.find('\n');
        const std::string_view piece = rest.substr(0, newline);
        // The limit excludes the newline, and a line of exactly that length passes. With a limit
        // of 10, 8 bytes held and a piece of 5, the line is dropped; its later pieces are skipped
        // until its newline reports it as nullopt.
        if (!overlong && line.size() + piece.size() > max_line_bytes) {
          overlong = true;
          line.clear();
          line.shrink_to_fit();
        }
        if (!overlong) line.append(piece);
        // No newline left in this chunk: the line goes on in the next one.
        if (newline == std::string_view::npos) break;
        end_line();
        rest.remove_prefix(newline + 1);
      }
    }
    ::close(fd);
    // Reports a last line that lacks its newline; a file ending in a newline gets no extra empty
    // line.
    if (overlong || !line.empty()) end_line();
    return success();
  }

  Result<std::unique_ptr<WritableFile>> open_for_writing(const fs::path& path) override {
    // Whatever stands at the name goes first, a symbolic link included (the
    // link, not its target): the new file is then created exclusively.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno_failure();
    // O_EXCL makes the open fail if something took the name again after the unlink.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno_failure();
    return std::unique_ptr<WritableFile>(new PosixWritableFile(fd));
  }

  Status rename(const fs::path& from, const fs::path& to) override {
    // A symbolic link at the destination is itself replaced, not its target, so a caller wanting
    // to keep the link must resolve it first.
    if (::rename(from.c_str(), to.c_str()) != 0) return errno_failure();
    return success();
  }

  Result<bool> rename_no_replace(const fs::path& from, const fs::path& to) override {
    // The flag makes the check and the rename one step, so no file created in between can be
    // overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      return true;
    }
    if (errno == EEXIST) return false;
    return errno_failure();
  }

  Result<bool> link_no_replace(const fs::path& from, const fs::path& to) override {
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0) return true;
    if (errno == EEXIST) return false;
    return errno_failure();
  }

  Status remove(const fs::path& path) override {
    // A file already gone counts as removed, so cleanup can call this whether or not the file was
    // made.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno_failure();
    return success();
  }

  Result<std::vector<DirectoryEntry>> list_directory(const fs::path& directory) override {
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return errno_failure();
    std::vector<DirectoryEntry> entries;
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // zeroed before reading on.
    errno = 0;
    while (const dirent* found = ::readdir(dir)) {
      const std::string_view name = found->d_name;
      if (name == "." || name == "..") continue;
      // An entry whose details can't be read is still listed, as kOther with size 0.
      DirectoryEntry entry{std::string(name), DirectoryEntry::Kind::kOther, 0};
      struct stat info {};
      // lstat: a symbolic link is "other", whatever it points at.
      if (::fstatat(::dirfd(dir), found->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISREG(info.st_mode)) {
          entry.kind = DirectoryEntry::Kind::kFile;
          entry.size = static_cast<std::uintmax_t>(info.st_size);
        } else if (S_ISDIR(info.st_mode)) {
          entry.kind = DirectoryEntry::Kind::kDirectory;
        }
      }
      entries.push_back(std::move(entry));
      errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) return os_failure(error);
    return entries;
  }

  Status flush_directory(const fs::path& directory) override {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno_failure();
    const int result = ::fsync(fd);
    // Saved because the close may overwrite it.
    const int error = errno;
    ::close(fd);
    if (result != 0) return os_failure(error);
    return success();
  }
};

}  // namespace

FileSystem& posix_file_system() {
  // Built on the first call, once even if several threads arrive together; the reference stays
  // valid until the program exits.
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace quorvelle
