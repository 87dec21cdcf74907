#include "support/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "support/files.h"
#include "support/os_error.h"

namespace quorvex {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kFolderBits = static_cast<mode_t>(kPrivateFolderMode);
constexpr mode_t kFileBits = static_cast<mode_t>(kPrivateFileMode);

// Takes the group's and others' bits away from what `info` describes; the owner's stay as they are
// (a folder the user made read-only stays read-only). A file system that keeps no modes, or
// refuses to change them on something the user owns (procfs), is left as it is.
Status take_away_others(const fs::path& path, const struct stat& info) {
  const mode_t mode = info.st_mode & 07777;
  if ((mode & 077) == 0) return {};
  if (::chmod(path.c_str(), mode & 0700) == 0) return {};
  if ((errno == EPERM || errno == EROFS) && info.st_uid == ::geteuid()) return {};
  return os_err(errno);
}

// Tightens the path when it is of the kind `is_kind` names; no error when it is missing or of
// another kind (a link is not followed).
Status tighten(const fs::path& path, bool (*is_kind)(mode_t)) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? Status{} : Status(os_err(errno));
  if (!is_kind(info.st_mode)) return {};
  return take_away_others(path, info);
}

bool is_folder(mode_t mode) { return S_ISDIR(mode); }
bool is_file(mode_t mode) { return S_ISREG(mode); }

}  // namespace

Status ensure_private_folder(const fs::path& folder) {
  // The missing folders, innermost first: each is made with mode 0700 (the umask can only take
  // bits away, and the final chmod puts the mode exactly).
  // A folder that stands, and is no link, has the status its own look told: it is not asked again.
  struct stat info {};
  bool told = false;
  std::vector<fs::path> missing;
  std::error_code error;
  if (!folder.empty() && ::lstat(folder.c_str(), &info) == 0) {
    told = S_ISDIR(info.st_mode);
  } else {
    for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
      if (at != folder && fs::exists(fs::symlink_status(at, error))) break;
      missing.push_back(at);
      if (at == at.parent_path()) break;
    }
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), kFolderBits) != 0 && errno != EEXIST) return os_err(errno);
    if (::chmod(it->c_str(), kFolderBits) != 0) return os_err(errno);
  }
  if (!told && ::stat(folder.c_str(), &info) != 0) return os_err(errno);
  if (!S_ISDIR(info.st_mode)) return os_err(ENOTDIR);
  return take_away_others(folder, info);
}

Status tighten_private_folder(const fs::path& folder) { return tighten(folder, &is_folder); }

Status tighten_private_file(const fs::path& file) { return tighten(file, &is_file); }

Status write_private_file(const fs::path& file, std::string_view bytes) {
  if (file.has_parent_path()) {
    if (Status folder = ensure_private_folder(file.parent_path()); !folder.ok()) return folder;
  }
  return write_file_atomic(file, bytes, kPrivateFileMode);
}

Status append_private_file(const fs::path& file, std::string_view bytes) {
  if (file.has_parent_path()) {
    if (Status folder = ensure_private_folder(file.parent_path()); !folder.ok()) return folder;
  }
  if (Status tightened = tighten_private_file(file); !tightened.ok()) return tightened;
  return append_file_synced(file, bytes, kPrivateFileMode);
}

Status prepare_private_file(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileBits);
  if (fd >= 0) {
    const int error = ::fchmod(fd, kFileBits) == 0 ? 0 : errno;
    ::close(fd);
    return error == 0 ? Status{} : Status(os_err(error));
  }
  if (errno != EEXIST) return os_err(errno);
  return tighten_private_file(file);
}

}  // namespace quorvex
