#include "terminal/private_folder_root.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/files.h"
#include "support/os_error.h"
#include "support/private_files.h"

namespace quorvex::terminal {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRunPrefix = "run-";
constexpr std::string_view kLockSuffix = ".lock";

fs::path lock_file_of(const fs::path& run) { return fs::path(run.string() + std::string(kLockSuffix)); }

// A new folder `<prefix>XXXXXX` in `parent` (mode 0700).
Result<fs::path> make_unique_folder(const fs::path& parent, std::string_view prefix) {
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return os_err(errno);
  return fs::path(pattern);
}

}  // namespace

Result<std::shared_ptr<PrivateFolderRoot>> PrivateFolderRoot::make(const fs::path& base) {
  if (Status made = ensure_private_folder(base); !made.ok()) return Err(made.error());
  // The lock first, then the folder: a folder whose lock file is missing or free is no live run's.
  std::string lock_name = (base / (std::string(kRunPrefix) + "XXXXXX" + std::string(kLockSuffix))).string();
  const int fd = ::mkostemps(lock_name.data(), static_cast<int>(kLockSuffix.size()), O_CLOEXEC);
  if (fd < 0) return os_err(errno);
  const fs::path run(lock_name.substr(0, lock_name.size() - kLockSuffix.size()));
  auto failed = [&](int failure) -> Result<std::shared_ptr<PrivateFolderRoot>> {
    ::close(fd);
    std::error_code ignored;
    fs::remove(lock_name, ignored);
    return os_err(failure);
  };
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return failed(errno);
  (void)remove_tree(run);  // an ended run's folder of that name, its lock file long gone
  if (::mkdir(run.c_str(), 0700) != 0) return failed(errno);
  return std::shared_ptr<PrivateFolderRoot>(new PrivateFolderRoot(run, fd));
}

PrivateFolderRoot::~PrivateFolderRoot() {
  (void)remove_tree(folder_);
  std::error_code ignored;
  fs::remove(lock_file_of(folder_), ignored);
  ::close(lock_fd_);
}

Result<fs::path> PrivateFolderRoot::make_folder(std::string_view prefix) const {
  return make_unique_folder(folder_, prefix);
}

void remove_ended_runs(const fs::path& base) {
  std::error_code error;
  for (fs::directory_iterator entry(base, error), end; !error && entry != end; entry.increment(error)) {
    const fs::path run = entry->path();
    const std::string name = run.filename().string();
    if (!name.starts_with(kRunPrefix) || name.ends_with(kLockSuffix)) continue;
    std::error_code kind_error;
    if (entry->symlink_status(kind_error).type() != fs::file_type::directory) continue;
    // A run still going holds its lock (taken before its folder was made); a folder without a lock
    // file belongs to no run.
    const int fd = ::open(lock_file_of(run).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    (void)remove_tree(run);
    std::error_code ignored;
    fs::remove(lock_file_of(run), ignored);
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace quorvex::terminal
