#include "system/install_id.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "support/private_files.h"
#include "support/text.h"
#include "support/uuid.h"

namespace quorvex::system {
namespace {

std::string errno_text(int code) { return std::error_code(code, std::generic_category()).message(); }

// Moves the finished temporary file to `target` unless `target` exists.
// Returns 0 on success, else the errno value (EEXIST when it exists).
int place_without_replacing(const std::filesystem::path& temp, const std::filesystem::path& target) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  // File systems without the no-replace rename: a hard link fails the same way
  // when the target exists.
  if (::link(temp.c_str(), target.c_str()) != 0) return errno;
  ::unlink(temp.c_str());
  return 0;
}

Status write_all(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Err(errno_text(errno));
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return Err(errno_text(errno));
  return {};
}

}  // namespace

std::optional<std::string> read_desktop_install_id(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return parse_uuid(trim_white_space(content.str()));
}

Result<std::string> load_or_create_install_id_in(const std::filesystem::path& folder) {
  if (Status made = ensure_private_folder(folder); !made.ok()) {
    return Err("Could not create Quorvex app data folder: " + made.error());
  }

  const std::filesystem::path file = folder / kInstallIdFileName;
  if (auto id = read_desktop_install_id(file)) {
    (void)tighten_private_file(file);
    return *id;
  }

  const std::string id = new_uuid_v4();
  // Written whole to a private temporary file first and then moved into
  // place without replacing, so the id file appears complete or not at all.
  const std::filesystem::path temp = folder / ("." + std::string(kInstallIdFileName) + "-" + id + ".tmp");
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Err("Could not create desktop install id: " + errno_text(errno));
  const Status written = write_all(fd, id + "\n");
  const bool closed = ::close(fd) == 0;
  if (!written.ok() || !closed) {
    ::unlink(temp.c_str());
    return Err("Could not write desktop install id: " + (written.ok() ? errno_text(EIO) : written.error()));
  }

  const int placed = place_without_replacing(temp, file);
  if (placed == 0) return id;
  ::unlink(temp.c_str());
  if (placed == EEXIST) {
    // Another process created it meanwhile: its id wins.
    if (auto winner = read_desktop_install_id(file)) return *winner;
    return Err("Desktop install id file exists but is unreadable");
  }
  return Err("Could not create desktop install id: " + errno_text(placed));
}

Result<std::string> InstallIdentity::id() {
  if (const std::string* kept = id_.get()) return *kept;
  auto id = load_or_create_install_id_in(folder_);
  if (!id.ok()) return id;
  id_.set(std::move(id).value());
  return *id_.get();
}

}  // namespace quorvex::system
