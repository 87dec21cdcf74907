#include "paths/descriptor_file_ops.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace quorvex::paths {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

std::string too_large_error(std::string_view shown_path, std::uint64_t size, std::uint64_t limit) {
  return "File is too large to read whole: " + std::string(shown_path) + " is " + std::to_string(size) +
         " bytes; the limit is " + std::to_string(limit) + " bytes.";
}

// Reads the entries of the folder open as `folder` (the stream takes the descriptor); 0 on
// success, else the errno value.
int read_entries(UniqueFd folder, std::vector<FolderEntry>& entries) {
  const int fd = folder.get();
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) return errno;
  folder.release();  // the stream owns it now
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool is_folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      is_folder = ::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    }
    entries.push_back({name, is_folder});
  }
  ::closedir(dir);
  return error;
}

// The entries of the folder open as `folder`, whose descriptor stays open.
int read_entries_of(int folder, std::vector<FolderEntry>& entries) {
  UniqueFd copy(::dup(folder));
  if (!copy.valid()) return errno;
  return read_entries(std::move(copy), entries);
}

int copy_file_at(int from_folder, const std::string& from_name, int to_folder, const std::string& to_name,
                 mode_t mode) {
  UniqueFd from(::openat(from_folder, from_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!from.valid()) return errno;
  struct stat info {};
  if (::fstat(from.get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EOPNOTSUPP;
  UniqueFd to(
      ::openat(to_folder, to_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!to.valid()) return errno;
  char buffer[kChunk];
  for (;;) {
    const ssize_t got = ::read(from.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    if (const int error = write_all(to.get(), buffer, static_cast<std::size_t>(got))) return error;
  }
  if (::fchmod(to.get(), mode) != 0) return errno;
  return ::close(to.release()) == 0 ? 0 : errno;
}

}  // namespace

std::string other_links_error(std::string_view shown_path) {
  return "`" + std::string(shown_path) +
         "` has other hard links, and one of them may be a hidden file, a file outside the bound folders or one of "
         "Quorvex's own, so it is not read.";
}

std::string not_regular_file_error(std::string_view shown_path) {
  return "Not a regular file: " + std::string(shown_path);
}

Result<std::string> read_whole_regular_file(int fd, std::string_view shown_path, std::uint64_t limit) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Err(std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return Err(std::strerror(EISDIR));
  if (!S_ISREG(info.st_mode)) return Err(not_regular_file_error(shown_path));
  if (info.st_nlink > 1) return Err(other_links_error(shown_path));
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > limit) return Err(too_large_error(shown_path, size, limit));

  std::string content;
  content.reserve(static_cast<std::size_t>(size));
  char buffer[kChunk];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Err(std::strerror(errno));
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
    if (content.size() > limit) return Err(too_large_error(shown_path, content.size(), limit));
  }
  return content;
}

int remove_entry_at(int folder, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;

  UniqueFd below(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!below.valid()) {
    // Replaced by a link or a file since it was looked at: that entry goes, as it is.
    if (errno == ENOTDIR || errno == ELOOP) return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
    return errno;
  }
  std::vector<FolderEntry> entries;
  if (const int error = read_entries_of(below.get(), entries)) return error;
  for (const FolderEntry& entry : entries) {
    const int error = remove_entry_at(below.get(), entry.name);
    if (error != 0 && error != ENOENT) return error;
  }
  return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

int copy_entry_at(int from_folder, const std::string& from_name, int to_folder, const std::string& to_name) {
  struct stat info {};
  if (::fstatat(from_folder, from_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  const mode_t mode = info.st_mode & 07777;
  if (S_ISREG(info.st_mode)) return copy_file_at(from_folder, from_name, to_folder, to_name, mode);
  if (S_ISLNK(info.st_mode)) {
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(from_folder, from_name.c_str(), target, sizeof target - 1);
    if (length < 0) return errno;
    target[length] = '\0';
    return ::symlinkat(target, to_folder, to_name.c_str()) == 0 ? 0 : errno;
  }
  if (!S_ISDIR(info.st_mode)) return EOPNOTSUPP;

  UniqueFd from(::openat(from_folder, from_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!from.valid()) return errno;
  if (::mkdirat(to_folder, to_name.c_str(), 0700) != 0) return errno;
  UniqueFd to(::openat(to_folder, to_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!to.valid()) return errno;
  std::vector<FolderEntry> entries;
  if (const int error = read_entries_of(from.get(), entries)) return error;
  for (const FolderEntry& entry : entries) {
    if (const int error = copy_entry_at(from.get(), entry.name, to.get(), entry.name)) return error;
  }
  return ::fchmod(to.get(), mode) == 0 ? 0 : errno;
}

Result<std::vector<FolderEntry>> read_folder_entries(UniqueFd folder) {
  std::vector<FolderEntry> entries;
  if (const int error = read_entries(std::move(folder), entries)) return Err(std::strerror(error));
  return entries;
}

}  // namespace quorvex::paths
