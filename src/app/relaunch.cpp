#include "app/relaunch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quorvex::app {
namespace {

// Descriptors this process opened (sockets, stores, the instance lock) must not reach the new program.
void close_on_exec_beyond_standard_streams() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    char* end = nullptr;
    const long fd = std::strtol(entry.path().filename().c_str(), &end, 10);
    if (end == nullptr || *end != '\0' || fd <= 2) continue;
    const int flags = fcntl(static_cast<int>(fd), F_GETFD);
    if (flags >= 0) fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
  }
}

}  // namespace

Status relaunch_in_place(const std::filesystem::path& executable, const std::vector<std::string>& args) {
  std::vector<std::string> words;
  words.push_back(executable.string());
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  close_on_exec_beyond_standard_streams();
  execv(words.front().c_str(), argv.data());
  return Err("could not start " + executable.string() + " again: " + std::strerror(errno));
}

}  // namespace quorvex::app
