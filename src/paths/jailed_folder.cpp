#include "paths/jailed_folder.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "paths/path_rules.h"
#include "support/os_error.h"

namespace quorvex::paths {
namespace fs = std::filesystem;

namespace {

// As many links as the kernel follows in one lookup before it calls it a loop.
constexpr int kMaxLinks = 40;

// Tries of openat2 that the kernel answers EAGAIN because something was renamed during the lookup.
constexpr int kKernelLookupTries = 3;

void prepend_components(std::deque<std::string>& pending, const fs::path& path) {
  std::vector<std::string> parts;
  for (const fs::path& part : path.relative_path()) parts.push_back(part.native());
  pending.insert(pending.begin(), parts.begin(), parts.end());
}

bool is_link_at(int folder, const std::string& name) {
  struct stat info {};
  return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// The link's text; none with errno set (EINVAL when the entry is no longer a link).
std::optional<std::string> read_link_at(int folder, const std::string& name) {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlinkat(folder, name.c_str(), buffer, sizeof buffer);
  if (length < 0) return std::nullopt;
  if (static_cast<std::size_t>(length) == sizeof buffer) {
    errno = ENAMETOOLONG;
    return std::nullopt;
  }
  return std::string(buffer, static_cast<std::size_t>(length));
}

// Where the folder open as `fd` really is, for comparing absolute link targets with it.
fs::path real_location_of(int fd, const fs::path& named) {
  char buffer[PATH_MAX];
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(proc.c_str(), buffer, sizeof buffer);
  if (length > 0 && static_cast<std::size_t>(length) < sizeof buffer && buffer[0] == '/') {
    return std::string(buffer, static_cast<std::size_t>(length));
  }
  std::error_code error;
  fs::path canonical = fs::canonical(named, error);
  return error ? fs::path() : canonical;
}

// True for the errors of openat2 after which the lookup is done one component at a time: the
// call is missing (or refused by a system call filter that does not know it), the lookup met an
// absolute link or a ".." (which may still lead to a place inside), a link loop or a magic link,
// or a rename elsewhere kept disturbing it.
bool retry_by_components(int error) {
  return error == ENOSYS || error == EPERM || error == EXDEV || error == ELOOP || error == EAGAIN;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

std::string beneath_error_text(int error) {
  if (error == EXDEV) return std::string(kPathEscapeError);
  return std::strerror(error);
}

Err beneath_error(int error) {
  if (error == EXDEV) return Err(beneath_error_text(error));
  return os_err(error);
}

Result<JailedFolder> JailedFolder::open(const fs::path& folder, BeneathLookup lookup) {
  UniqueFd root(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root.valid()) return os_err(errno);
  fs::path real = real_location_of(root.get(), folder);
  return JailedFolder(std::move(root), std::move(real), lookup);
}

OpenedBeneath JailedFolder::open_entry(const fs::path& relative, int flags) const {
  flags |= O_CLOEXEC;
  if (lookup_ == BeneathLookup::Kernel) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const char* path = relative.empty() ? "." : relative.c_str();
    int error = 0;
    for (int attempt = 0; attempt < kKernelLookupTries; ++attempt) {
      const long fd = ::syscall(SYS_openat2, root_.get(), path, &how, sizeof how);
      if (fd >= 0) return {UniqueFd(static_cast<int>(fd)), 0};
      error = errno;
      if (error != EAGAIN && error != EINTR) break;
    }
    if (!retry_by_components(error)) return {UniqueFd(), error};
  }
  return open_by_components(relative, flags);
}

OpenedBeneath JailedFolder::open_by_components(const fs::path& relative, int flags) const {
  std::deque<std::string> pending;
  prepend_components(pending, relative);
  std::vector<UniqueFd> walked;  // the folders below the root on the way, deepest last
  auto top = [&] { return walked.empty() ? root_.get() : walked.back().get(); };
  int links = 0;
  for (;;) {
    if (pending.empty()) {
      // The path ends on a folder already walked ("", "." or ".." last).
      const int fd = ::openat(top(), ".", flags);
      return fd >= 0 ? OpenedBeneath{UniqueFd(fd), 0} : OpenedBeneath{UniqueFd(), errno};
    }
    std::string part = std::move(pending.front());
    pending.pop_front();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (walked.empty()) return {UniqueFd(), EXDEV};
      walked.pop_back();
      continue;
    }
    const bool last = pending.empty();
    const int fd = last ? ::openat(top(), part.c_str(), flags | O_NOFOLLOW)
                        : ::openat(top(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      if (last) return {UniqueFd(fd), 0};
      walked.emplace_back(fd);
      continue;
    }
    const int error = errno;
    if (!is_link_at(top(), part)) return {UniqueFd(), error};

    // A symbolic link: its target takes its place, taken from the folder that holds it.
    if (++links > kMaxLinks) return {UniqueFd(), EXDEV};
    const std::optional<std::string> target = read_link_at(top(), part);
    if (!target) {
      if (errno != EINVAL) return {UniqueFd(), errno};
      pending.push_front(std::move(part));  // no longer a link: look again
      continue;
    }
    if (target->empty()) return {UniqueFd(), ENOENT};
    const fs::path target_path(*target);
    if (target_path.is_absolute()) {
      // An absolute target stays inside only when it really leads below the folder; the rest
      // is then walked again from the folder's own descriptor.
      if (real_root_.empty()) return {UniqueFd(), EXDEV};
      const std::optional<fs::path> real = resolve_real_path(target_path);
      if (!real || !path_is_within(real_root_, *real)) return {UniqueFd(), EXDEV};
      walked.clear();
      prepend_components(pending, real->lexically_relative(real_root_));
    } else {
      prepend_components(pending, target_path);
    }
  }
}

ParentBeneath JailedFolder::open_parent(const fs::path& relative, bool make_missing) const {
  const std::string name = relative.filename().native();
  if (relative.empty() || name.empty() || name == "." || name == "..") return {UniqueFd(), {}, EINVAL};
  const fs::path parent = relative.parent_path();
  if (make_missing) {
    if (const int error = make_folders(parent)) return {UniqueFd(), {}, error};
  }
  OpenedBeneath folder = open_entry(parent, O_RDONLY | O_DIRECTORY);
  if (!folder.ok()) return {UniqueFd(), {}, folder.error};
  return {std::move(folder.fd), name, 0};
}

int JailedFolder::make_folders(const fs::path& relative) const {
  // Inside a folder that only its owner may enter (the application's data folder), what is made
  // is the owner's alone too; elsewhere the umask decides.
  struct stat root_info {};
  const bool private_root = ::fstat(root_.get(), &root_info) == 0 && (root_info.st_mode & 077) == 0;
  const mode_t folder_mode = private_root ? 0700 : 0777;
  UniqueFd previous;  // the folder made or found last; the root before the first
  fs::path prefix;
  for (auto part = relative.begin(); part != relative.end(); ++part) {
    if (part->empty() || *part == ".") continue;
    prefix /= *part;
    const bool last = std::next(part) == relative.end();
    OpenedBeneath opened = open_entry(prefix, O_RDONLY | O_DIRECTORY);
    if (opened.error == ENOENT) {
      // Made inside the folder opened a step before, so it is made beneath the root.
      const int folder = previous.valid() ? previous.get() : root_.get();
      if (::mkdirat(folder, part->c_str(), folder_mode) != 0 && errno != EEXIST) return errno;
      opened = open_entry(prefix, O_RDONLY | O_DIRECTORY);
    }
    if (!opened.ok()) return last && opened.error == ENOTDIR ? EEXIST : opened.error;
    previous = std::move(opened.fd);
  }
  return 0;
}

}  // namespace quorvex::paths
