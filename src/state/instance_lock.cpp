/*
 * Ties an flock on an opened file to the descriptor that an InstanceLock owns, so closing that
 * descriptor in the destructor gives the lock up.
 */
#include "state/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace quorvelle {

// The source is left at -1, so its destructor closes nothing and the lock stays with the new
// object.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::optional<InstanceLock>> InstanceLock::take(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return Failure{std::error_code(errno, std::generic_category()).message(), ""};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, since close() may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return std::optional<InstanceLock>();
    return Failure{std::error_code(error, std::generic_category()).message(), ""};
  }
  return std::optional<InstanceLock>(InstanceLock(fd));
}

}  // namespace quorvelle
