#include "system/program_stamp.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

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

}  // namespace

ProgramStamp program_stamp(const std::filesystem::path& path, std::chrono::system_clock::time_point now) {
  ProgramStamp stamp;
  struct stat status {};
  if (path.empty() || ::lstat(path.c_str(), &status) != 0) return stamp;
  stamp.settled = true;
  add_status(stamp, status, now);
  if (!S_ISLNK(status.st_mode)) return stamp;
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
  return stamp;
}

}  // namespace quorvex::system
