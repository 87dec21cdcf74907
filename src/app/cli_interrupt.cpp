#include "app/cli_interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace quorvex::app {

const char kCliInterruptNotice[] =
    "\n  \u2716 Stopped waiting. A turn Quorvex already started goes on in its window, which shows the reply in "
    "that chat.\n\n";

namespace {

struct sigaction previous_action;

// Only what a signal handler may call: write and _exit.
void on_interrupt(int) {
  const std::size_t length = sizeof(kCliInterruptNotice) - 1;
  std::size_t written = 0;
  while (written < length) {
    const ssize_t step = ::write(STDERR_FILENO, kCliInterruptNotice + written, length - written);
    if (step <= 0) break;
    written += static_cast<std::size_t>(step);
  }
  ::_exit(128 + SIGINT);
}

}  // namespace

CliInterruptNotice::CliInterruptNotice() {
  struct sigaction current {};
  if (::sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  installed_ = ::sigaction(SIGINT, &action, &previous_action) == 0;
}

CliInterruptNotice::~CliInterruptNotice() {
  if (installed_) ::sigaction(SIGINT, &previous_action, nullptr);
}

}  // namespace quorvex::app
