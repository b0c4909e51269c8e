// A FUSE file system that forgets, for the power-cut suite: every call goes
// through to a backing directory, and what hasn't been flushed (file data
// not fsynced, creations, renames and removals whose directory wasn't
// fsynced) is kept in a CutJournal. The cut file says when the power goes
// and what the disk keeps:
//   none            everything written (a clean shutdown)
//   all             every unflushed operation lost
//   random SEED [N] one of every image the journal lists, picked by SEED;
//                   with N, the power goes right after the Nth operation
//                   that changes something (a flush counts): the line "the
//                   power went" goes to stderr and every later change fails
//                   with EIO, as a dead disk's would
// Unmounting it applies the cut: the backing directory is rewritten to the
// image kept, and one line on stderr says which. What it can't model: the kernel's own
// page cache above it keeps what was written until the unmount, and the
// backing directory is never fsynced itself (it stands for the platters).
// Usage: quorvelle_forgetful_fs BACKING MOUNTPOINT CUT-FILE
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <tuple>

#include "power_cut_journal.h"

namespace fs = std::filesystem;
using quorvelle::testing::CutJournal;
using quorvelle::testing::DiskImage;
using quorvelle::testing::DiskOperation;
using quorvelle::testing::PowerCut;

namespace {

struct Forgetful {
  fs::path backing;
  fs::path cutFile;
  // Changes so far, and the one after which the power goes (0: never).
  long changes = 0;
  long lastChange = 0;
  CutJournal journal;
  // The inode each live name leads to, and each open file's.
  std::map<fs::path, int> names;
  std::map<int, int> inodeOfFd;
  int nextInode = 1;
};

Forgetful& self() { return *static_cast<Forgetful*>(fuse_get_context()->private_data); }

std::string real(const char* path) { return (self().backing / (path + 1)).string(); }

int fail() { return -errno; }

// Called before each change: false once the power has gone.
bool powered() { return self().lastChange == 0 || self().changes < self().lastChange; }

// Called after each change.
void changed() {
  if (++self().changes == self().lastChange) std::cerr << "the power went\n" << std::flush;
}

// What the cut file says: how, and the seed and the last change when given.
std::tuple<std::string, unsigned, long> read_cut_file(const fs::path& path) {
  std::ifstream file(path);
  std::string how;
  unsigned seed = 0;
  long last = 0;
  file >> how >> seed >> last;
  return {how, seed, last};
}

// The backing directory as it is now, as the durable image to start from.
DiskImage scan(Forgetful& state) {
  DiskImage image;
  for (const auto& entry : fs::recursive_directory_iterator(state.backing)) {
    const fs::path path = "/" / entry.path().lexically_relative(state.backing);
    if (entry.is_directory()) {
      image.directories.insert(path);
    } else if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      const int inode = state.nextInode++;
      image.data[inode] = bytes.str();
      image.files[path] = inode;
      state.names[path] = inode;
    }
  }
  return image;
}

void write_image(const fs::path& backing, const DiskImage& image) {
  for (const auto& entry : fs::directory_iterator(backing)) fs::remove_all(entry.path());
  for (const fs::path& directory : image.directories) {
    fs::create_directories(backing / directory.relative_path());
  }
  for (const auto& [path, inode] : image.files) {
    const auto data = image.data.find(inode);
    std::ofstream(backing / path.relative_path(), std::ios::binary)
        << (data == image.data.end() ? std::string() : data->second);
  }
}

// Names under `from` (itself included) moved to `to`.
template <typename Map>
void move_names(Map& names, const fs::path& from, const fs::path& to) {
  Map moved;
  for (auto it = names.begin(); it != names.end();) {
    const std::string name = it->first.string();
    const std::string prefix = from.string();
    if (name == prefix || name.starts_with(prefix + "/")) {
      moved[to.string() + name.substr(prefix.size())] = it->second;
      it = names.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& entry : moved) names.insert_or_assign(entry.first, entry.second);
}

void record(DiskOperation op) {
  self().journal.record(std::move(op));
  changed();
}

void record_name(const fs::path& path, bool rename, std::function<void(DiskImage&)> apply) {
  record(DiskOperation::name(path, rename, std::move(apply)));
}

int do_getattr(const char* path, struct stat* st, fuse_file_info*) {
  return ::lstat(real(path).c_str(), st) == 0 ? 0 : fail();
}

int do_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
               fuse_readdir_flags) {
  DIR* dir = ::opendir(real(path).c_str());
  if (dir == nullptr) return fail();
  while (dirent* entry = ::readdir(dir)) {
    struct stat st {};
    st.st_ino = entry->d_ino;
    st.st_mode = static_cast<mode_t>(entry->d_type) << 12;
    if (fill(buffer, entry->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
  }
  ::closedir(dir);
  return 0;
}

int do_mkdir(const char* path, mode_t mode) {
  if (!powered()) return -EIO;
  if (::mkdir(real(path).c_str(), mode) != 0) return fail();
  const fs::path made = path;
  record_name(made, false, [made](DiskImage& image) { image.directories.insert(made); });
  return 0;
}

int do_rmdir(const char* path) {
  if (!powered()) return -EIO;
  if (::rmdir(real(path).c_str()) != 0) return fail();
  const fs::path gone = path;
  record_name(gone, false, [gone](DiskImage& image) { image.directories.erase(gone); });
  return 0;
}

int do_unlink(const char* path) {
  if (!powered()) return -EIO;
  if (::unlink(real(path).c_str()) != 0) return fail();
  const fs::path gone = path;
  self().names.erase(gone);
  record_name(gone, false, [gone](DiskImage& image) { image.files.erase(gone); });
  return 0;
}

int do_rename(const char* from, const char* to, unsigned int flags) {
  if (!powered()) return -EIO;
  if (::renameat2(AT_FDCWD, real(from).c_str(), AT_FDCWD, real(to).c_str(), flags) != 0) {
    return fail();
  }
  const fs::path source = from;
  const fs::path target = to;
  move_names(self().names, source, target);
  record_name(target, true, [source, target](DiskImage& image) {
    if (image.directories.count(source) != 0) {
      std::set<fs::path> moved;
      for (auto it = image.directories.begin(); it != image.directories.end();) {
        const std::string name = it->string();
        if (name == source.string() || name.starts_with(source.string() + "/")) {
          moved.insert(target.string() + name.substr(source.string().size()));
          it = image.directories.erase(it);
        } else {
          ++it;
        }
      }
      image.directories.insert(moved.begin(), moved.end());
    }
    move_names(image.files, source, target);
  });
  return 0;
}

int do_link(const char* from, const char* to) {
  if (!powered()) return -EIO;
  if (::link(real(from).c_str(), real(to).c_str()) != 0) return fail();
  const auto found = self().names.find(from);
  if (found == self().names.end()) return 0;
  const int inode = found->second;
  const fs::path target = to;
  self().names[target] = inode;
  record_name(target, false, [target, inode](DiskImage& image) { image.files[target] = inode; });
  return 0;
}

// An opened file: a new one gets an inode and a name, a truncated one
// loses its bytes.
int opened(const char* path, int fd, bool created, bool truncated, fuse_file_info* info) {
  Forgetful& state = self();
  const fs::path name = path;
  int inode = 0;
  if (created) {
    inode = state.nextInode++;
    state.names[name] = inode;
    record_name(name, false, [name, inode](DiskImage& image) {
      image.files[name] = inode;
      image.data.try_emplace(inode);
    });
  } else {
    inode = state.names.count(name) != 0 ? state.names.at(name) : state.nextInode++;
    state.names[name] = inode;
    if (truncated) record(DiskOperation::resize(inode, 0));
  }
  state.inodeOfFd[fd] = inode;
  info->fh = static_cast<uint64_t>(fd);
  return 0;
}

int do_create(const char* path, mode_t mode, fuse_file_info* info) {
  if (!powered()) return -EIO;
  const bool existed = ::access(real(path).c_str(), F_OK) == 0;
  const int fd = ::open(real(path).c_str(), info->flags | O_CREAT, mode);
  if (fd < 0) return fail();
  return opened(path, fd, !existed, existed && (info->flags & O_TRUNC) != 0, info);
}

int do_open(const char* path, fuse_file_info* info) {
  if ((info->flags & O_TRUNC) != 0 && !powered()) return -EIO;
  const int fd = ::open(real(path).c_str(), info->flags);
  if (fd < 0) return fail();
  return opened(path, fd, false, (info->flags & O_TRUNC) != 0, info);
}

int do_read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info) {
  const ssize_t count = ::pread(static_cast<int>(info->fh), buffer, size, offset);
  return count < 0 ? fail() : static_cast<int>(count);
}

int do_write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* info) {
  if (!powered()) return -EIO;
  const int fd = static_cast<int>(info->fh);
  // An append lands at the end whatever offset the kernel gives.
  if ((::fcntl(fd, F_GETFL) & O_APPEND) != 0) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail();
    offset = st.st_size;
  }
  const ssize_t count = ::pwrite(fd, buffer, size, offset);
  if (count < 0) return fail();
  record(DiskOperation::write(self().inodeOfFd[fd], static_cast<std::size_t>(offset),
                              std::string(buffer, static_cast<size_t>(count))));
  return static_cast<int>(count);
}

int do_truncate(const char* path, off_t size, fuse_file_info* info) {
  if (!powered()) return -EIO;
  const int result = info != nullptr ? ::ftruncate(static_cast<int>(info->fh), size)
                                     : ::truncate(real(path).c_str(), size);
  if (result != 0) return fail();
  const auto found = self().names.find(path);
  if (found != self().names.end()) {
    record(DiskOperation::resize(found->second, static_cast<std::size_t>(size)));
  }
  return 0;
}

int do_fsync(const char*, int, fuse_file_info* info) {
  if (!powered()) return -EIO;
  // A disk takes its time to flush: the power may go meanwhile.
  ::usleep(5000);
  self().journal.flush_file(self().inodeOfFd[static_cast<int>(info->fh)]);
  changed();
  return 0;
}

int do_fsyncdir(const char* path, int, fuse_file_info*) {
  if (!powered()) return -EIO;
  self().journal.flush_directory(path);
  changed();
  return 0;
}

int do_release(const char*, fuse_file_info* info) {
  self().inodeOfFd.erase(static_cast<int>(info->fh));
  ::close(static_cast<int>(info->fh));
  return 0;
}

int do_statfs(const char*, struct statvfs* st) {
  return ::statvfs(self().backing.c_str(), st) == 0 ? 0 : fail();
}

int do_chmod(const char* path, mode_t mode, fuse_file_info*) {
  return ::chmod(real(path).c_str(), mode) == 0 ? 0 : fail();
}

int do_utimens(const char* path, const timespec times[2], fuse_file_info*) {
  return ::utimensat(AT_FDCWD, real(path).c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : fail();
}

// Unmounted: the power goes.
void do_destroy(void* data) {
  Forgetful& state = *static_cast<Forgetful*>(data);
  const auto [how, seed, last] = read_cut_file(state.cutFile);
  PowerCut cut{"nothing was left unflushed", state.journal.everything()};
  if ((how == "all" || how == "random") && state.journal.unflushed() != 0) {
    std::vector<PowerCut> cuts = state.journal.cuts();
    cut = how == "all" ? cuts.front() : cuts[std::mt19937(seed)() % cuts.size()];
  }
  write_image(state.backing, cut.image);
  std::cerr << "power cut: " << cut.how << " (" << state.journal.unflushed()
            << " unflushed operations)\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: " << argv[0] << " BACKING MOUNTPOINT CUT-FILE\n";
    return 2;
  }
  Forgetful state;
  state.backing = fs::canonical(argv[1]);
  state.cutFile = fs::absolute(argv[3]);
  state.lastChange = std::get<2>(read_cut_file(state.cutFile));
  state.journal = CutJournal(scan(state));

  fuse_operations operations{};
  operations.getattr = do_getattr;
  operations.readdir = do_readdir;
  operations.mkdir = do_mkdir;
  operations.rmdir = do_rmdir;
  operations.unlink = do_unlink;
  operations.rename = do_rename;
  operations.link = do_link;
  operations.create = do_create;
  operations.open = do_open;
  operations.read = do_read;
  operations.write = do_write;
  operations.truncate = do_truncate;
  operations.fsync = do_fsync;
  operations.fsyncdir = do_fsyncdir;
  operations.release = do_release;
  operations.statfs = do_statfs;
  operations.chmod = do_chmod;
  operations.utimens = do_utimens;
  operations.destroy = do_destroy;
  // Foreground, one thread: the journal sees the calls in their order.
  char foreground[] = "-f";
  char single[] = "-s";
  char options[] = "-o";
  char name[] = "fsname=forgetful,default_permissions";
  char* fuse_argv[] = {argv[0], foreground, single, options, name, argv[2], nullptr};
  return fuse_main(6, fuse_argv, &operations, &state);
}
