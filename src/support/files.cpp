#include "support/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "support/os_error.h"
#include "support/text.h"
#include "support/uuid.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;

// Closes the descriptor on every path out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the close error (a late write error on some
  // file systems).
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Writes, flushes and closes; returns the first error (0 on success).
int fill_and_close(Fd& fd, std::string_view bytes, std::optional<fs::perms> mode) {
  // The mode given at creation is reduced by the umask; set it exactly
  // before any content goes in.
  if (mode && ::fchmod(fd.get(), static_cast<mode_t>(*mode)) != 0) return errno;
  if (int error = write_all(fd.get(), bytes)) return error;
  if (::fsync(fd.get()) != 0) return errno;
  return fd.close();
}

}  // namespace

Result<std::string> read_text_file(const fs::path& file) {
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return os_err(errno);
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return os_err(errno);
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  if (!is_valid_utf8(content)) return Err("stream did not contain valid UTF-8");
  return content;
}

Status write_file_atomic_at(int folder_fd, const std::string& name, std::string_view bytes,
                            std::optional<fs::perms> mode) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    return os_err(EISDIR);
  }
  if (!mode) {
    struct stat existing {};
    if (::fstatat(folder_fd, name.c_str(), &existing, 0) == 0 && S_ISREG(existing.st_mode)) {
      mode = static_cast<fs::perms>(existing.st_mode & 07777);
    }
  }
  const mode_t create_mode = mode ? static_cast<mode_t>(*mode) : 0666;

  // Hidden, unique and in the same folder, so the rename stays on one file
  // system and two writers never share a temporary file.
  const std::string temp = "." + name + "." + new_uuid_v4().substr(0, 8) + ".tmp";
  Fd fd(::openat(folder_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, create_mode));
  if (fd.get() < 0) return os_err(errno);

  int error = fill_and_close(fd, bytes, mode);
  if (error == 0 && ::renameat(folder_fd, temp.c_str(), folder_fd, name.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlinkat(folder_fd, temp.c_str(), 0);
    return os_err(error);
  }
  // Makes the rename itself durable; a failure here loses nothing that was
  // not already in flight, so it is not reported.
  ::fsync(folder_fd);
  return {};
}

Status write_file_atomic(const fs::path& file, std::string_view bytes, std::optional<fs::perms> mode) {
  if (file.filename().empty()) return os_err(EISDIR);
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  Fd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder_fd.get() < 0) return os_err(errno);
  return write_file_atomic_at(folder_fd.get(), file.filename().string(), bytes, mode);
}

Status create_file_exclusive(const fs::path& file, std::string_view bytes, std::optional<fs::perms> mode) {
  const mode_t create_mode = mode ? static_cast<mode_t>(*mode) : 0666;
  Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, create_mode));
  if (fd.get() < 0) return os_err(errno);
  if (int error = fill_and_close(fd, bytes, mode)) {
    ::unlink(file.c_str());
    return os_err(error);
  }
  return {};
}

Status append_file_synced(const fs::path& file, std::string_view bytes, fs::perms mode) {
  bool made = false;
  int raw = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (raw < 0 && errno == ENOENT) {
    raw = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                 static_cast<mode_t>(mode));
    made = raw >= 0;
  }
  Fd fd(raw);
  if (made && ::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) return os_err(errno);
  if (fd.get() < 0) return os_err(errno);
  if (int error = write_all(fd.get(), bytes)) return os_err(error);
  if (::fdatasync(fd.get()) != 0) return os_err(errno);
  if (int error = fd.close()) return os_err(error);
  if (made) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    Fd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder_fd.get() >= 0) ::fsync(folder_fd.get());
  }
  return {};
}

namespace {

// Gives the owner every right on the folder and on each folder beneath it, links left be.
void open_up_tree(const fs::path& folder) {
  std::error_code error;
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code kind_error;
    if (entry->symlink_status(kind_error).type() == fs::file_type::directory) open_up_tree(entry->path());
  }
}

}  // namespace

Status remove_tree(const fs::path& folder) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(folder, error);
  if (status.type() == fs::file_type::not_found) return {};
  if (status.type() == fs::file_type::directory) open_up_tree(folder);
  fs::remove_all(folder, error);
  if (error) return os_err(error.value());
  return {};
}

}  // namespace quorvex
