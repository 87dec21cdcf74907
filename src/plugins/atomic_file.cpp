#include "plugins/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace quorvex::plugins {
namespace fs = std::filesystem;

namespace {

std::string errno_text(int error) { return std::strerror(error); }

std::string random_suffix() {
  std::random_device device;
  std::uniform_int_distribution<unsigned> digit(0, 35);
  std::string out;
  for (int i = 0; i < 10; ++i) out.push_back("0123456789abcdefghijklmnopqrstuvwxyz"[digit(device)]);
  return out;
}

}  // namespace

Status write_file_atomically(const fs::path& path, std::string_view content, fs::perms mode) {
  std::error_code error;
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  fs::create_directories(folder, error);
  if (error) return Err("could not create " + folder.string() + ": " + error.message());

  const fs::path temp = folder / ("." + path.filename().string() + ".tmp-" + random_suffix());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return Err("could not create " + temp.string() + ": " + errno_text(errno));
  auto fail = [&](const std::string& what, int code) -> Status {
    ::close(fd);
    ::unlink(temp.c_str());
    return Err(what + " " + temp.string() + ": " + errno_text(code));
  };
  // The umask may have narrowed the mode; the caller asked for exactly this.
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) return fail("could not set the mode of", errno);
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("could not write", errno);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("could not flush", errno);
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    return Err("could not write " + temp.string() + ": " + errno_text(code));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    return Err("could not replace " + path.string() + ": " + errno_text(code));
  }
  // Make the rename itself durable.
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    (void)::fsync(dir_fd);
    ::close(dir_fd);
  }
  return {};
}

Result<std::string> read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Err("could not read " + path.string() + ": " + errno_text(errno));
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return Err("could not read " + path.string());
  return out.str();
}

}  // namespace quorvex::plugins
