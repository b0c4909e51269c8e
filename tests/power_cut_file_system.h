// A file system in memory that knows what has reached stable storage, for
// power-cut tests (SQLite's crash tests are the model). Processes see the
// live image; stable storage holds the durable image:
//  - a file's data becomes durable when that file is flushed;
//  - a creation, rename or removal in a directory when that directory is
//    flushed.
// A power cut keeps the durable image and some of the operations since, as
// a disk may: none of them, any prefix of them in order, the last write of
// a prefix torn in half, or all of them but one rename (the file it
// replaced stays). cuts() lists every such image at this moment.
// Paths are absolute; "/" exists; no symbolic links.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "state/file_system.h"

namespace quorvelle::testing {

struct DiskImage {
  // Each file's bytes by its inode, and the names that lead to them.
  std::map<int, std::string> data;
  std::map<std::filesystem::path, int> files;
  std::set<std::filesystem::path> directories{"/"};

  // The bytes at `path`, or nullptr when no file is there.
  const std::string* file(const std::filesystem::path& path) const {
    const auto found = files.find(path);
    if (found == files.end()) return nullptr;
    const auto bytes = data.find(found->second);
    return bytes == data.end() ? nullptr : &bytes->second;
  }
};

struct PowerCut {
  std::string how;
  DiskImage image;
};

class PowerCutFileSystem final : public FileSystem {
 public:
  explicit PowerCutFileSystem(DiskImage start = {}) : live_(start), durable_(std::move(start)) {
    for (const auto& [inode, bytes] : live_.data) next_inode_ = std::max(next_inode_, inode + 1);
  }

  // Runs after each operation that changed the live image.
  std::function<void()> afterChange;

  const DiskImage& live() const { return live_; }

  std::vector<PowerCut> cuts() const {
    std::vector<PowerCut> cuts;
    const std::size_t count = pending_.size();
    for (std::size_t kept = 0; kept <= count; ++kept) {
      cuts.push_back({"the first " + std::to_string(kept) + " of " + std::to_string(count) +
                          " unflushed operations written",
                      reachable(replay(kept))});
      if (kept < count && pending_[kept].torn) {
        DiskImage torn = replay(kept);
        pending_[kept].torn(torn);
        cuts.push_back({"unflushed operation " + std::to_string(kept + 1) + " of " +
                            std::to_string(count) + " torn",
                        reachable(std::move(torn))});
      }
    }
    for (std::size_t skipped = 0; skipped < count; ++skipped) {
      if (!pending_[skipped].rename) continue;
      DiskImage image = durable_;
      for (std::size_t i = 0; i < count; ++i) {
        if (i != skipped) pending_[i].apply(image);
      }
      cuts.push_back({"unflushed operation " + std::to_string(skipped + 1) +
                          " (a rename) undone, the others written",
                      reachable(std::move(image))});
    }
    return cuts;
  }

  Status create_directories(const std::filesystem::path& directory) override {
    std::filesystem::path made;
    for (const auto& part : directory) {
      made /= part;
      if (live_.directories.count(made) != 0) continue;
      if (live_.files.count(made) != 0) return Failure{"Not a directory", ""};
      change(name_op(made, false, [made](DiskImage& image) { image.directories.insert(made); }));
    }
    return success();
  }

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
    change(name_op(path, false, [path, inode](DiskImage& image) {
      image.files[path] = inode;
      image.data.try_emplace(inode);
    }));
    return std::unique_ptr<WritableFile>(new File(*this, inode));
  }

  Status append_to_file(const std::filesystem::path& path, std::string_view data) override {
    if (Status parent = directory_of(path); !parent) return parent;
    if (live_.directories.count(path) != 0) return Failure{"not a regular file", ""};
    if (live_.files.count(path) == 0) {
      const int inode = next_inode_++;
      change(name_op(path, false, [path, inode](DiskImage& image) {
        image.files[path] = inode;
        image.data.try_emplace(inode);
      }));
    }
    const int inode = live_.files.at(path);
    const std::string& bytes = live_.data[inode];
    if (!bytes.empty() && bytes.back() != '\n') {
      const std::size_t end = bytes.rfind('\n') == std::string::npos ? 0 : bytes.rfind('\n') + 1;
      change(Operation{[inode, end](DiskImage& image) { image.data[inode].resize(end); },
                       inode,
                       {},
                       false,
                       nullptr});
    }
    write(inode, std::string(data));
    flush(inode);
    return success();
  }

  Status rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (live_.files.count(from) == 0) return Failure{"No such file or directory", ""};
    change(name_op(to, true, [from, to](DiskImage& image) {
      const auto found = image.files.find(from);
      if (found == image.files.end()) return;
      image.files[to] = found->second;
      image.files.erase(from);
    }));
    return success();
  }

  Result<bool> rename_no_replace(const std::filesystem::path& from,
                                 const std::filesystem::path& to) override {
    if (live_.files.count(to) != 0 || live_.directories.count(to) != 0) return false;
    if (Status renamed = rename(from, to); !renamed) return renamed.failure();
    return true;
  }

  Result<bool> link_no_replace(const std::filesystem::path& from,
                               const std::filesystem::path& to) override {
    if (live_.files.count(from) == 0) return Failure{"No such file or directory", ""};
    if (live_.files.count(to) != 0 || live_.directories.count(to) != 0) return false;
    const int inode = live_.files.at(from);
    change(name_op(to, false, [to, inode](DiskImage& image) { image.files[to] = inode; }));
    return true;
  }

  Status remove(const std::filesystem::path& path) override {
    if (live_.files.count(path) == 0) return success();
    change(name_op(path, false, [path](DiskImage& image) { image.files.erase(path); }));
    return success();
  }

  Status flush_directory(const std::filesystem::path& directory) override {
    if (live_.directories.count(directory) == 0) return Failure{"No such file or directory", ""};
    commit([&directory](const Operation& op) { return op.directory == directory; });
    return success();
  }

 private:
  struct Operation {
    std::function<void(DiskImage&)> apply;
    // A file's data (its inode), or a name in `directory`.
    int inode = 0;
    std::filesystem::path directory;
    bool rename = false;
    // Set for a write: the same write, half done.
    std::function<void(DiskImage&)> torn;
  };

  class File final : public WritableFile {
   public:
    File(PowerCutFileSystem& files, int inode) : files_(files), inode_(inode) {}
    Status append(std::string_view data) override {
      files_.write(inode_, std::string(data));
      return success();
    }
    Status flush() override {
      files_.flush(inode_);
      return success();
    }
    Status close() override { return success(); }

   private:
    PowerCutFileSystem& files_;
    int inode_;
  };

  static Operation name_op(const std::filesystem::path& path, bool rename,
                           std::function<void(DiskImage&)> apply) {
    return Operation{std::move(apply), 0, path.parent_path(), rename, nullptr};
  }

  Status directory_of(const std::filesystem::path& path) const {
    if (live_.directories.count(path.parent_path()) == 0) {
      return Failure{"No such file or directory", ""};
    }
    return success();
  }

  void write(int inode, std::string bytes) {
    if (bytes.empty()) return;
    const std::string half = bytes.substr(0, bytes.size() / 2);
    change(Operation{[inode, bytes](DiskImage& image) { image.data[inode] += bytes; },
                     inode,
                     {},
                     false,
                     [inode, half](DiskImage& image) { image.data[inode] += half; }});
  }

  void flush(int inode) {
    commit([inode](const Operation& op) { return op.inode == inode; });
  }

  void change(Operation op) {
    op.apply(live_);
    pending_.push_back(std::move(op));
    if (afterChange) afterChange();
  }

  // The operations `which` picks reach stable storage, in their order.
  void commit(const std::function<bool(const Operation&)>& which) {
    std::vector<Operation> left;
    for (Operation& op : pending_) {
      if (which(op)) {
        op.apply(durable_);
      } else {
        left.push_back(std::move(op));
      }
    }
    pending_ = std::move(left);
  }

  DiskImage replay(std::size_t kept) const {
    DiskImage image = durable_;
    for (std::size_t i = 0; i < kept; ++i) pending_[i].apply(image);
    return image;
  }

  // What can be reached from "/": a name in a directory whose own creation
  // was lost is lost with it.
  static DiskImage reachable(DiskImage image) {
    std::erase_if(image.directories, [&image](const std::filesystem::path& directory) {
      for (auto parent = directory; parent != parent.parent_path();) {
        parent = parent.parent_path();
        if (image.directories.count(parent) == 0) return true;
      }
      return false;
    });
    std::erase_if(image.files, [&image](const auto& entry) {
      return image.directories.count(entry.first.parent_path()) == 0;
    });
    return image;
  }

  DiskImage live_;
  DiskImage durable_;
  std::vector<Operation> pending_;
  int next_inode_ = 1;
};

}  // namespace quorvelle::testing
