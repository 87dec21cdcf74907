#include "app/cli_interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <iterator>

namespace quorvex::app {

const char kCliInterruptNotice[] =
    "\n  \u2716 Stopped waiting. A turn Quorvex already started goes on in its window, which shows the reply in "
    "that chat.\n\n";

namespace {

// The signals that end a waiting command with the notice, and their handling before it.
constexpr int kNoticeSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous_notice_actions[3];

// Only what a signal handler may call: write and _exit.
void on_notice_signal(int signal_number) {
  const std::size_t length = sizeof(kCliInterruptNotice) - 1;
  std::size_t written = 0;
  while (written < length) {
    const ssize_t step = ::write(STDERR_FILENO, kCliInterruptNotice + written, length - written);
    if (step <= 0) break;
    written += static_cast<std::size_t>(step);
  }
  ::_exit(128 + signal_number);
}

}  // namespace

CliInterruptNotice::CliInterruptNotice() {
  for (std::size_t i = 0; i < std::size(kNoticeSignals); ++i) {
    struct sigaction current {};
    if (::sigaction(kNoticeSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = on_notice_signal;
    sigemptyset(&action.sa_mask);
    for (const int other : kNoticeSignals) sigaddset(&action.sa_mask, other);  // one notice, whichever comes
    installed_[i] = ::sigaction(kNoticeSignals[i], &action, &previous_notice_actions[i]) == 0;
  }
}

CliInterruptNotice::~CliInterruptNotice() {
  for (std::size_t i = 0; i < std::size(kNoticeSignals); ++i) {
    if (installed_[i]) ::sigaction(kNoticeSignals[i], &previous_notice_actions[i], nullptr);
  }
}

}  // namespace quorvex::app
