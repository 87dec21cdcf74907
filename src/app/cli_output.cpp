#include "app/cli_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace quorvex::app {
namespace {

std::mutex cli_out_mutex;
std::optional<std::string> cli_out_first_failure;

void note_cli_out_failure(int error) {
  std::lock_guard<std::mutex> lock(cli_out_mutex);
  if (!cli_out_first_failure) cli_out_first_failure = std::strerror(error != 0 ? error : EIO);
}

}  // namespace

void guard_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (opened < 0) continue;
    if (opened != fd) {
      (void)::dup2(opened, fd);
      ::close(opened);
    } else {
      (void)::fcntl(fd, F_SETFD, 0);
    }
    if (fd == STDOUT_FILENO) note_cli_out_failure(EBADF);
  }
}

void write_cli_out(std::string_view text) {
  if (text.empty()) return;
  errno = 0;
  const std::size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
  const bool flushed = std::fflush(stdout) == 0;
  if (written != text.size() || !flushed) note_cli_out_failure(errno);
}

std::optional<std::string> cli_out_failure() {
  std::lock_guard<std::mutex> lock(cli_out_mutex);
  return cli_out_first_failure;
}

std::string cli_out_failure_text(std::string_view cause) {
  std::string text = "The answer could not be written to standard output: ";
  text += cause;
  text += '.';
  return text;
}

}  // namespace quorvex::app
