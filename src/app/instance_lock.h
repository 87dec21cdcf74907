#pragma once
// The lock that makes one process the instance of a data folder: an exclusive
// flock on a file in that folder, held while the object lives. The system
// releases it when the process ends however it ends, so a crashed instance
// never leaves a lock behind (only the file, which means nothing by itself).

#include <filesystem>
#include <memory>

#include "support/result.h"

namespace quorvex::app {

inline constexpr const char* kInstanceLockFileName = "instance.lock";

class InstanceLock {
 public:
  // Tries the lock on `lock_file` without waiting, creating its folder and
  // the file (mode 0600) when they are missing; an existing file is opened
  // as it is, never written. nullptr: another process holds it. An error
  // when the lock cannot be tried at all.
  static Result<std::unique_ptr<InstanceLock>> try_acquire(const std::filesystem::path& lock_file);

  ~InstanceLock();  // releases the lock
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  InstanceLock(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::filesystem::path path_;
  int fd_;
};

}  // namespace quorvex::app
