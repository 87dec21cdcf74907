#include "app/cli_trace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace quorvex::app {

std::function<void(std::string_view)> cli_trace_file(std::filesystem::path file) {
  const auto start = std::chrono::steady_clock::now();
  return [file = std::move(file), start](std::string_view step) {
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::string line = std::to_string(ms) + " ms  ";
    for (char c : step) line += c == '\n' ? ' ' : c;
    line += '\n';
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // One write: the line arrives whole.
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
  };
}

}  // namespace quorvex::app
