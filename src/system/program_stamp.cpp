#include "system/program_stamp.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace quorvex::system {
namespace {

constexpr std::chrono::seconds kSettledAfter{2};

void add_status(ProgramStamp& stamp, const struct stat& status, std::chrono::system_clock::time_point now) {
  stamp.text += std::to_string(status.st_mode) + ":" + std::to_string(status.st_dev) + ":" +
                std::to_string(status.st_ino) + ":" + std::to_string(status.st_size) + ":" +
                std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec) + ":" +
                std::to_string(status.st_ctim.tv_sec) + "." + std::to_string(status.st_ctim.tv_nsec);
  const auto latest = std::max(status.st_mtim.tv_sec, status.st_ctim.tv_sec);
  if (std::chrono::system_clock::from_time_t(latest) + kSettledAfter >= now) stamp.settled = false;
}

bool compiled_executable(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char head[4] = {};
  const bool elf = ::read(fd, head, sizeof head) == ssize_t(sizeof head) && head[0] == 0x7f && head[1] == 'E' &&
                   head[2] == 'L' && head[3] == 'F';
  ::close(fd);
  return elf;
}

// Whether every other name the file has in its folder holds `name` (`nodejs` beside `node`), where a
// proxy's names are other programs' (`cargo` and `rustup` beside `rustc`).
bool other_names_hold(const std::filesystem::path& real, const struct stat& status, const std::string& name) {
  DIR* folder = ::opendir(real.parent_path().c_str());
  if (!folder) return false;
  bool hold = true;
  while (const dirent* entry = ::readdir(folder)) {
    if (entry->d_ino != status.st_ino) continue;
    struct stat other {};
    if (::fstatat(::dirfd(folder), entry->d_name, &other, AT_SYMLINK_NOFOLLOW) != 0 || other.st_ino != status.st_ino ||
        other.st_dev != status.st_dev) {
      continue;
    }
    if (std::string_view(entry->d_name).find(name) == std::string_view::npos) {
      hold = false;
      break;
    }
  }
  ::closedir(folder);
  return hold;
}

bool runs_as_itself(const std::filesystem::path& found, const std::filesystem::path& real, const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return false;
  const std::string name = found.filename().string();
  if (real.filename().string().find(name) == std::string::npos) return false;
  if (status.st_nlink > 1 && !other_names_hold(real, status, name)) return false;
  return compiled_executable(real.c_str());
}

}  // namespace

ProgramStamp program_stamp(const std::filesystem::path& path, std::chrono::system_clock::time_point now) {
  ProgramStamp stamp;
  struct stat status {};
  if (path.empty() || ::lstat(path.c_str(), &status) != 0) return stamp;
  stamp.settled = true;
  add_status(stamp, status, now);
  if (!S_ISLNK(status.st_mode)) {
    stamp.runs_as_itself = runs_as_itself(path, path, status);
    return stamp;
  }
  // A link: where it leads now (a link on the way retargeted changes it), and the file there.
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real || ::stat(real.get(), &status) != 0) {
    stamp.text += ">none";
    stamp.settled = false;
    return stamp;
  }
  stamp.text += ">";
  stamp.text += real.get();
  stamp.text += ">";
  add_status(stamp, status, now);
  stamp.runs_as_itself = runs_as_itself(path, real.get(), status);
  return stamp;
}

}  // namespace quorvex::system
