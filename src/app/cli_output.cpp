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

std::string terminal_safe_text(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\t' || (c >= 0x20 && c != 0x7f && c != 0xc2)) {
      safe.push_back(static_cast<char>(c));
    } else if (c == 0xc2) {
      // U+0080 to U+009F, the C1 controls, are written as their code; any other character as it is.
      const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
      if (next >= 0x80 && next <= 0x9f) {
        static const char kHex[] = "0123456789ABCDEF";
        safe += "<U+00";
        safe.push_back(kHex[next >> 4]);
        safe.push_back(kHex[next & 0x0f]);
        safe.push_back('>');
        ++i;
      } else {
        safe.push_back(static_cast<char>(c));
      }
    } else {
      safe.push_back('^');  // caret notation, as cat -v writes it: ESC is ^[, BEL ^G, DEL ^?
      safe.push_back(c == 0x7f ? '?' : static_cast<char>(c + 0x40));
    }
  }
  return safe;
}

void write_cli_out(std::string_view text) {
  if (text.empty()) return;
  // Text for a terminal never carries the controls that would steer it (a model's reply that sets
  // the window title or clears the screen); piped or redirected, the bytes go out as they are.
  static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  std::string shown;
  if (terminal) {
    shown = terminal_safe_text(text);
    text = shown;
  }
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
