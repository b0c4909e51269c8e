// A file system in memory on a disk that a power cut can strike (see
// power_cut_journal.h): processes see the live image, and cuts() lists
// every image a cut could leave at this moment. No symbolic links.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "power_cut_journal.h"
#include "state/file_system.h"

namespace quorvelle::testing {

// Keeps two views of one disk: live_, which reads and checks use, and journal_, which knows what
// is already durable. Mutating calls build DiskOperations and pass them through change(), which
// applies each to live_, records it as pending and then runs afterChange. Pending operations
// become durable only by a flush: flush() on an open file or append_to_file() for a file's bytes,
// flush_directory() for names. A new file therefore needs both kinds before it survives every cut.
class PowerCutFileSystem final : public FileSystem {
 public:
  // New inodes start above the highest in `start`, so a new file can't share bytes with an old
  // one.
  explicit PowerCutFileSystem(DiskImage start = {}) : live_(start), journal_(std::move(start)) {
    for (const auto& [inode, bytes] : live_.data) next_inode_ = std::max(next_inode_, inode + 1);
  }

  // Runs after each operation that changed the live image.
  std::function<void()> afterChange;

  const DiskImage& live() const { return live_; }

  std::vector<PowerCut> cuts() const { return journal_.cuts(); }

  Status create_directories(const std::filesystem::path& directory) override {
    std::filesystem::path made;
    for (const auto& part : directory) {
      made /= part;
      if (live_.directories.count(made) != 0) continue;
      if (live_.files.count(made) != 0) return Failure{"Not a directory", ""};
      // Each level is its own operation in its parent: for "/a/b", "/a" waits on a flush of "/"
      // and "/a/b" on one of "/a", so a cut can keep the first alone.
      change(DiskOperation::name(made, false,
                                 [made](DiskImage& image) { image.directories.insert(made); }));
    }
    return success();
  }

  // A missing path is a successful answer with both flags false, not a Failure.
  Result<FileInfo> stat(const std::filesystem::path& path) override {
    if (live_.directories.count(path) != 0) return FileInfo{true, false};
    return FileInfo{live_.files.count(path) != 0, live_.files.count(path) != 0};
  }

  Result<std::filesystem::path> resolve_links(const std::filesystem::path& path) override {
    return path;
  }

  Result<std::string> read_file(const std::filesystem::path& path, std::size_t max) override {
    if (live_.directories.count(path) != 0) return Failure{"not a regular file", ""};
    const std::string* bytes = live_.file(path);
    if (bytes == nullptr) return Failure{"No such file or directory", ""};
    if (bytes->size() > max) return Failure{"larger than " + std::to_string(max) + " bytes", ""};
    return *bytes;
  }

  Status read_lines(const std::filesystem::path& path, std::size_t max_line_bytes,
                    const std::function<void(std::optional<std::string_view>)>& visit) override {
    Result<std::string> bytes = read_file(path, std::string::npos);
    if (!bytes) return bytes.failure();
    std::string_view rest = bytes.value();
    while (!rest.empty()) {
      const std::size_t end = std::min(rest.find('\n'), rest.size());
      const std::string_view line = rest.substr(0, end);
      // An overlong line is reported as nullopt and reading goes on. "a\n\nb" gives "a", "" and
      // "b"; a final newline adds no empty line.
      visit(line.size() > max_line_bytes ? std::nullopt : std::optional(line));
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return success();
  }

  Result<std::unique_ptr<WritableFile>> open_for_writing(
      const std::filesystem::path& path) override {
    if (Status parent = directory_of(path); !parent) return parent.failure();
    if (live_.directories.count(path) != 0) return Failure{"Is a directory", ""};
    // What stands at the name goes, and a new file takes its place.
    const int inode = next_inode_++;
    change(DiskOperation::name(path, false, [path, inode](DiskImage& image) {
      image.files[path] = inode;
      // The file's bytes may be flushed before its name. The name then reaches a durable image
      // that already holds them, and try_emplace leaves them as they are where an assignment would
      // empty them.
      image.data.try_emplace(inode);
    }));
    return std::unique_ptr<WritableFile>(new File(*this, inode));
  }

  Status append_to_file(const std::filesystem::path& path, std::string_view data) override {
    if (Status parent = directory_of(path); !parent) return parent;
    if (live_.directories.count(path) != 0) return Failure{"not a regular file", ""};
    if (live_.files.count(path) == 0) {
      const int inode = next_inode_++;
      change(DiskOperation::name(path, false, [path, inode](DiskImage& image) {
        image.files[path] = inode;
        image.data.try_emplace(inode);
      }));
    }
    const int inode = live_.files.at(path);
    const std::string& bytes = live_.data[inode];
    if (!bytes.empty() && bytes.back() != '\n') {
      // An unfinished last line is dropped before the new data goes in: "a\nb" is cut to 2 bytes,
      // "a\n", and a file with no newline to 0.
      const std::size_t end = bytes.rfind('\n') == std::string::npos ? 0 : bytes.rfind('\n') + 1;
      change(DiskOperation::resize(inode, end));
    }
    write(inode, std::string(data));
    // Makes the bytes durable before success is returned, but not the name of a file just created,
    // which still waits for flush_directory().
    journal_.flush_file(inode);
    return success();
  }

  Status rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (live_.files.count(from) == 0) return Failure{"No such file or directory", ""};
    // Filed under the directory of `to`, so flushing that one commits both halves. The true flag
    // makes cuts() also try an image with only this rename left out.
    change(DiskOperation::name(to, true, [from, to](DiskImage& image) {
      const auto found = image.files.find(from);
      // `from` is looked up anew in each image, as an earlier operation that created it may be
      // absent there; `to` then keeps what it had.
      if (found == image.files.end()) return;
      image.files[to] = found->second;
      image.files.erase(from);
    }));
    return success();
  }

  Result<bool> rename_no_replace(const std::filesystem::path& from,
                                 const std::filesystem::path& to) override {
    // False means the name is taken, and this is tested first, so a missing `from` is a Failure
    // only when `to` is free.
    if (live_.files.count(to) != 0 || live_.directories.count(to) != 0) return false;
    if (Status renamed = rename(from, to); !renamed) return renamed.failure();
    return true;
  }

  Result<bool> link_no_replace(const std::filesystem::path& from,
                               const std::filesystem::path& to) override {
    if (live_.files.count(from) == 0) return Failure{"No such file or directory", ""};
    if (live_.files.count(to) != 0 || live_.directories.count(to) != 0) return false;
    // Both names share one inode, so bytes appended through either show in both. Capturing the
    // number lets the link be replayed even where `from` is gone.
    const int inode = live_.files.at(from);
    change(
        DiskOperation::name(to, false, [to, inode](DiskImage& image) { image.files[to] = inode; }));
    return true;
  }

  Status remove(const std::filesystem::path& path) override {
    // Removing a name that holds no file succeeds and records nothing. Otherwise only the name
    // goes; the bytes stay for other links and open files.
    if (live_.files.count(path) == 0) return success();
    change(DiskOperation::name(path, false, [path](DiskImage& image) { image.files.erase(path); }));
    return success();
  }

  Result<std::vector<DirectoryEntry>> list_directory(
      const std::filesystem::path& directory) override {
    if (live_.directories.count(directory) == 0) return Failure{"No such file or directory", ""};
    std::vector<DirectoryEntry> entries;
    for (const auto& made : live_.directories) {
      // The parent of "/" is "/" itself, so without the second test the root would list itself.
      if (made.parent_path() == directory && made != directory)
        entries.push_back({made.filename().string(), DirectoryEntry::Kind::kDirectory, 0});
    }
    for (const auto& [path, inode] : live_.files) {
      if (path.parent_path() != directory) continue;
      const std::string* bytes = live_.file(path);
      entries.push_back({path.filename().string(), DirectoryEntry::Kind::kFile,
                         bytes == nullptr ? 0 : bytes->size()});
    }
    return entries;
  }

  Status flush_directory(const std::filesystem::path& directory) override {
    if (live_.directories.count(directory) == 0) return Failure{"No such file or directory", ""};
    // Commits names directly in `directory`, not those deeper down nor its own name, which belongs
    // to its parent. The live image stays the same, so afterChange doesn't run.
    journal_.flush_directory(directory);
    return success();
  }

 private:
  // Bound to an inode, not a path, so it keeps writing to the same file after a rename. It holds a
  // reference to the file system and must not outlive it.
  class File final : public WritableFile {
   public:
    File(PowerCutFileSystem& files, int inode) : files_(files), inode_(inode) {}
    Status append(std::string_view data) override {
      files_.write(inode_, std::string(data));
      return success();
    }
    Status flush() override {
      files_.journal_.flush_file(inode_);
      return success();
    }
    // Closing flushes nothing: bytes appended since the last flush() can still be lost to a cut.
    Status close() override { return success(); }

   private:
    PowerCutFileSystem& files_;
    int inode_;
  };

  Status directory_of(const std::filesystem::path& path) const {
    if (live_.directories.count(path.parent_path()) == 0) {
      return Failure{"No such file or directory", ""};
    }
    return success();
  }

  void write(int inode, std::string bytes) {
    if (bytes.empty()) return;
    // The offset is fixed now, from the live size, so a replay puts the bytes in the same place.
    // Adding 6 bytes to a 10-byte file records offset 10, and its torn form writes 3.
    const std::size_t end = live_.data[inode].size();
    change(DiskOperation::write(inode, end, std::move(bytes)));
  }

  void change(DiskOperation op) {
    // The operation is applied before it is moved into the journal, and the callback comes last so
    // that live() and cuts() both include the change.
    op.apply(live_);
    journal_.record(std::move(op));
    if (afterChange) afterChange();
  }

  // Must stay declared before journal_: members are initialised in this order, and the constructor
  // copies `start` here before moving it there.
  DiskImage live_;
  CutJournal journal_;
  // Starts at 1 because the journal takes inode 0 to mean an operation on a name.
  int next_inode_ = 1;
};

}  // namespace quorvelle::testing
