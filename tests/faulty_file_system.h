// The real file system with one step made to fail on purpose: the first
// call whose description matches, such as "flush state.json.tmp" or
// "rename state.json.bak.tmp". Descriptions name the file, not its directory.
#pragma once

#include <string>
#include <vector>

#include "state/file_system.h"

namespace quorvelle::testing {

// Each instrumented call first goes through step(), which logs it and may refuse it; only then
// does the real file system run. A refused call therefore leaves the disk as it was, except for an
// append, which writes part of its data. Set `failing` again to inject another fault.
class FaultyFileSystem : public FileSystem {
 public:
  // Calls so far, described as above, in order.
  std::vector<std::string> calls;
  // The description of the call to fail, and the failure's text.
  std::string failing;
  // Becomes the text of the injected failure, so a test can look for it in what the caller
  // reports.
  std::string reason = "No space left on device";

  Status create_directories(const std::filesystem::path& directory) override {
    if (Status fault = step("create_directories", directory); !fault) return fault;
    return real().create_directories(directory);
  }
  // Passed straight through, like resolve_links() and list_directory(): it never shows up in
  // `calls` and can't be made to fail.
  Result<FileInfo> stat(const std::filesystem::path& path) override { return real().stat(path); }
  Result<std::filesystem::path> resolve_links(const std::filesystem::path& path) override {
    return real().resolve_links(path);
  }
  Result<std::string> read_file(const std::filesystem::path& path, std::size_t max) override {
    if (Status fault = step("read", path); !fault) return fault.failure();
    return real().read_file(path, max);
  }
  Status read_lines(const std::filesystem::path& path, std::size_t max_line_bytes,
                    const std::function<void(std::optional<std::string_view>)>& visit) override {
    // Logged with the same word as read_file(), so "read state.json" fails whichever of the two
    // comes first.
    if (Status fault = step("read", path); !fault) return fault;
    return real().read_lines(path, max_line_bytes, visit);
  }
  Result<std::unique_ptr<WritableFile>> open_for_writing(
      const std::filesystem::path& path) override {
    if (Status fault = step("open", path); !fault) return fault.failure();
    Result<std::unique_ptr<WritableFile>> file = real().open_for_writing(path);
    if (!file) return file;
    // The file is wrapped so that its appends, flush and close are steps too, described by the
    // name it was opened under even if it is renamed later.
    return std::unique_ptr<WritableFile>(
        new FaultyFile(*this, path.filename().string(), std::move(file.value())));
  }
  Status append_to_file(const std::filesystem::path& path, std::string_view data) override {
    if (Status fault = step("append_to_file", path); !fault) return fault;
    return real().append_to_file(path, data);
  }
  Status rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    // Described by the source name, so "rename state.json.tmp" matches wherever the file is moved
    // to.
    if (Status fault = step("rename", from); !fault) return fault;
    return real().rename(from, to);
  }
  Result<bool> rename_no_replace(const std::filesystem::path& from,
                                 const std::filesystem::path& to) override {
    if (Status fault = step("rename_no_replace", from); !fault) return fault.failure();
    return real().rename_no_replace(from, to);
  }
  Result<bool> link_no_replace(const std::filesystem::path& from,
                               const std::filesystem::path& to) override {
    if (Status fault = step("link_no_replace", from); !fault) return fault.failure();
    return real().link_no_replace(from, to);
  }
  Status remove(const std::filesystem::path& path) override {
    if (Status fault = step("remove", path); !fault) return fault;
    return real().remove(path);
  }
  Result<std::vector<DirectoryEntry>> list_directory(
      const std::filesystem::path& directory) override {
    return real().list_directory(directory);
  }
  Status flush_directory(const std::filesystem::path& directory) override {
    if (Status fault = step("flush_directory", directory); !fault) return fault;
    return real().flush_directory(directory);
  }

 private:
  // Holds a reference to the file system that opened it, which has to outlive the file.
  class FaultyFile : public WritableFile {
   public:
    FaultyFile(FaultyFileSystem& owner, std::string name, std::unique_ptr<WritableFile> file)
        : owner_(owner), name_(std::move(name)), file_(std::move(file)) {}
    Status append(std::string_view data) override {
      // A full disk takes part of the data before it refuses the rest.
      if (Status fault = owner_.step("append " + name_); !fault) {
        (void)file_->append(data.substr(0, data.size() / 2));
        // Half the data has been written by now, 5 bytes of 10, or none of a single byte. The
        // result of that write is dropped so that the caller sees the injected failure.
        return fault;
      }
      return file_->append(data);
    }
    Status flush() override {
      if (Status fault = owner_.step("flush " + name_); !fault) return fault;
      return file_->flush();
    }
    Status close() override {
      // On a fault the wrapped file's own close() isn't called.
      if (Status fault = owner_.step("close " + name_); !fault) return fault;
      return file_->close();
    }

   private:
    FaultyFileSystem& owner_;
    std::string name_;
    std::unique_ptr<WritableFile> file_;
  };

  static FileSystem& real() { return posix_file_system(); }

  Status step(const std::string& what, const std::filesystem::path& path) {
    // Only the last part of the path is used, so tests needn't know the temporary directory. A
    // path that ends in a slash has an empty last part.
    return step(what + " " + path.filename().string());
  }
  Status step(const std::string& description) {
    // Logged before the comparison, so the refused call is in `calls` as well.
    calls.push_back(description);
    // The whole description has to match, so "flush state.json" doesn't catch "flush
    // state.json.tmp".
    if (description != failing) return success();
    // Cleared so that a retry or a clean-up step with the same description gets through to the
    // real file system.
    failing.clear();  // once
    return Failure{reason, ""};
  }
};

}  // namespace quorvelle::testing
