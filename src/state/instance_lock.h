// One program per data directory: an exclusive advisory lock on a file in
// it, held for the program's whole life. The operating system lets go of it
// when the process ends, however it ends, so a crash leaves nothing stale.
#pragma once

#include <filesystem>
#include <optional>

#include "result.h"

namespace quorvelle {

class InstanceLock {
 public:
  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&&) = delete;
  ~InstanceLock();

  // Takes the lock on `path`, creating the file when it is missing (an
  // existing one is not changed). nullopt when another process holds it;
  // a failure when the file can't be opened.
  static Result<std::optional<InstanceLock>> take(const std::filesystem::path& path);

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace quorvelle
