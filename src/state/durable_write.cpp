#include "state/durable_write.h"

namespace quorvelle {

Status write_whole_file(FileSystem& files, const std::filesystem::path& path,
                        std::string_view text) {
  Result<std::unique_ptr<WritableFile>> file = files.open_for_writing(path);
  if (!file) return file.failure();
  if (Status appended = file.value()->append(text); !appended) return appended;
  // Flushed before any rename publishes it: never an empty or partial file.
  if (Status flushed = file.value()->flush(); !flushed) return flushed;
  return file.value()->close();
}

Status create_directories_durably(FileSystem& files, const std::filesystem::path& directory) {
  // The highest directory missing, found before anything is made.
  std::filesystem::path first_missing;
  for (std::filesystem::path at = directory; !at.empty() && at != at.parent_path();
       at = at.parent_path()) {
    Result<FileInfo> info = files.stat(at);
    if (info && info.value().exists) break;
    first_missing = at;
  }
  if (Status made = files.create_directories(directory); !made) return made;
  if (first_missing.empty()) return success();
  for (std::filesystem::path made = directory;; made = made.parent_path()) {
    if (Status flushed = files.flush_directory(made.parent_path()); !flushed) return flushed;
    if (made == first_missing) return success();
  }
}

Status replace_file_atomically(FileSystem& files, const std::filesystem::path& path,
                               std::string_view text) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  if (Status written = write_whole_file(files, temp, text); !written) {
    (void)files.remove(temp);
    return written;
  }
  if (Status renamed = files.rename(temp, path); !renamed) {
    (void)files.remove(temp);
    return renamed;
  }
  // Until the directory is flushed, a power cut may undo the rename.
  return files.flush_directory(path.parent_path());
}

}  // namespace quorvelle
