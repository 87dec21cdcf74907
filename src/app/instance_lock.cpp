#include "app/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "support/private_files.h"

namespace quorvex::app {

Result<std::unique_ptr<InstanceLock>> InstanceLock::try_acquire(const std::filesystem::path& lock_file) {
  if (Status folder = ensure_private_folder(lock_file.parent_path()); !folder.ok()) {
    return Err("could not create " + lock_file.parent_path().string() + ": " + folder.error());
  }
  // Close-on-exec: a program this process starts must not keep the lock
  // after the process is gone.
  int fd = -1;
  do {
    fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Err("could not open " + lock_file.string() + ": " + std::strerror(errno));
  int locked = -1;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int cause = errno;
    ::close(fd);
    if (cause == EWOULDBLOCK) return std::unique_ptr<InstanceLock>();
    return Err("could not lock " + lock_file.string() + ": " + std::strerror(cause));
  }
  return std::unique_ptr<InstanceLock>(new InstanceLock(lock_file, fd));
}

InstanceLock::~InstanceLock() { ::close(fd_); }

}  // namespace quorvex::app
