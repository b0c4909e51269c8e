// What a disk holds through a power cut (SQLite's crash tests are the
// model): the durable image, and the operations since that haven't reached
// stable storage yet, in their order:
//  - a file's data becomes durable when that file is flushed;
//  - a creation, rename or removal in a directory when that directory is
//    flushed.
// A cut keeps the durable image and some of the operations since, as a disk
// may: none, any prefix of them in order, the last write of a prefix torn in
// half, or all of them but one rename (the file it replaced stays). cuts()
// lists every such image. Paths are absolute within the disk; "/" exists.
// Used by the in-memory file system of the unit tests and by the FUSE file
// system that the real program runs on in the power-cut suite.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

// One change to a disk image.
struct DiskOperation {
  std::function<void(DiskImage&)> apply;
  // A file's data (its inode, from 1), or a name in `directory`.
  int inode = 0;
  std::filesystem::path directory;
  bool rename = false;
  // Set for a write: the same write, half done.
  std::function<void(DiskImage&)> torn;

  // A creation, rename or removal of `path` (in its directory).
  static DiskOperation name(const std::filesystem::path& path, bool rename,
                            std::function<void(DiskImage&)> apply) {
    return DiskOperation{std::move(apply), 0, path.parent_path(), rename, nullptr};
  }

  // `bytes` written at `offset` of the file.
  static DiskOperation write(int inode, std::size_t offset, std::string bytes) {
    const auto put = [inode, offset](DiskImage& image, const std::string& what) {
      std::string& data = image.data[inode];
      if (data.size() < offset) data.resize(offset, '\0');
      data.replace(offset, what.size(), what);
    };
    std::string half = bytes.substr(0, bytes.size() / 2);
    return DiskOperation{[put, bytes](DiskImage& image) { put(image, bytes); },
                         inode,
                         {},
                         false,
                         [put, half](DiskImage& image) { put(image, half); }};
  }

  // The file cut or grown to `size` bytes.
  static DiskOperation resize(int inode, std::size_t size) {
    return DiskOperation{[inode, size](DiskImage& image) { image.data[inode].resize(size, '\0'); },
                         inode,
                         {},
                         false,
                         nullptr};
  }
};

class CutJournal {
 public:
  explicit CutJournal(DiskImage durable = {}) : durable_(std::move(durable)) {}

  void record(DiskOperation op) { pending_.push_back(std::move(op)); }

  // The file's data operations reach stable storage, in their order.
  void flush_file(int inode) {
    commit([inode](const DiskOperation& op) { return op.inode == inode; });
  }
  // The directory's name operations reach stable storage, in their order.
  void flush_directory(const std::filesystem::path& directory) {
    commit([&directory](const DiskOperation& op) {
      return op.inode == 0 && op.directory == directory;
    });
  }

  std::size_t unflushed() const { return pending_.size(); }

  // The image with every operation written: what a clean shutdown leaves.
  DiskImage everything() const { return reachable(replay(pending_.size())); }

  std::vector<PowerCut> cuts() const {
    std::vector<PowerCut> cuts;
    const std::size_t count = pending_.size();
    const std::string of = " of " + std::to_string(count);
    for (std::size_t kept = 0; kept <= count; ++kept) {
      cuts.push_back({"the first " + std::to_string(kept) + of + " unflushed operations written",
                      reachable(replay(kept))});
      if (kept < count && pending_[kept].torn) {
        DiskImage torn = replay(kept);
        pending_[kept].torn(torn);
        cuts.push_back(
            {"unflushed operation " + std::to_string(kept + 1) + of + " torn", reachable(torn)});
      }
    }
    for (std::size_t skipped = 0; skipped < count; ++skipped) {
      if (!pending_[skipped].rename) continue;
      DiskImage image = durable_;
      for (std::size_t i = 0; i < count; ++i) {
        if (i != skipped) pending_[i].apply(image);
      }
      cuts.push_back({"unflushed operation " + std::to_string(skipped + 1) + of +
                          " (a rename) undone, the others written",
                      reachable(image)});
    }
    return cuts;
  }

 private:
  void commit(const std::function<bool(const DiskOperation&)>& which) {
    std::vector<DiskOperation> left;
    for (DiskOperation& op : pending_) {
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

  DiskImage durable_;
  std::vector<DiskOperation> pending_;
};

}  // namespace quorvelle::testing
