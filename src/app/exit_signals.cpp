#include "app/exit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>

#include "support/diag.h"
#include "support/os_error.h"

namespace quorvex::app {
namespace {

constexpr std::array<int, 3> kEndingSignals = {SIGTERM, SIGINT, SIGHUP};

// The byte that tells the watcher to stop; a signal's number is never 0.
constexpr unsigned char kStopWatching = 0;

// What the handler reaches: only lock-free atomics and a descriptor, so it stays async-signal-safe.
std::atomic<int> g_wake_fd{-1};
std::atomic<int> g_received{0};
static_assert(std::atomic<int>::is_always_lock_free);

std::array<struct sigaction, kEndingSignals.size()> g_previous{};
std::array<bool, kEndingSignals.size()> g_installed{};

void on_ending_signal(int number) {
  const int saved_errno = errno;
  int none = 0;
  if (!g_received.compare_exchange_strong(none, number)) {
    // Asked twice: the process ends now, as the signal would have ended it uncaught. The signal is
    // held while this handler runs and arrives once it returns.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigaction(number, &standard, nullptr);
    raise(number);
    errno = saved_errno;
    return;
  }
  const auto byte = static_cast<unsigned char>(number);
  const int fd = g_wake_fd.load();
  if (fd >= 0) {
    ssize_t ignored = write(fd, &byte, 1);
    (void)ignored;
  }
  errno = saved_errno;
}

void install_handlers() {
  struct sigaction ours {};
  ours.sa_handler = on_ending_signal;
  ours.sa_flags = SA_RESTART;
  sigemptyset(&ours.sa_mask);
  for (int number : kEndingSignals) sigaddset(&ours.sa_mask, number);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    struct sigaction current {};
    g_installed[i] = false;
    if (sigaction(kEndingSignals[i], nullptr, &current) != 0) continue;
    // Whoever started the process with the signal ignored meant it to be ignored (nohup).
    if (current.sa_handler == SIG_IGN) continue;
    g_installed[i] = sigaction(kEndingSignals[i], &ours, &g_previous[i]) == 0;
  }
}

void restore_handlers() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    if (g_installed[i]) sigaction(kEndingSignals[i], &g_previous[i], nullptr);
    g_installed[i] = false;
  }
}

}  // namespace

ExitSignals::ExitSignals(shell::App& app) {
  int wake[2];
  if (pipe2(wake, O_CLOEXEC) != 0) {
    diag::line(diag::kDesktop, "the exit signals are not watched: " + os_err(errno).message);
    return;
  }
  g_received.store(0);
  g_wake_fd.store(wake[1]);
  watcher_ = std::thread([&app, read_fd = wake[0], write_fd = wake[1]] {
    unsigned char byte = kStopWatching;
    ssize_t got = 0;
    do {
      got = read(read_fd, &byte, 1);
    } while (got < 0 && errno == EINTR);
    if (got == 1 && byte != kStopWatching) app.exit(128 + byte);
    // Only the watcher's own stop is read past this point, then both ends close.
    while (byte != kStopWatching) {
      got = read(read_fd, &byte, 1);
      if (got == 0 || (got < 0 && errno != EINTR)) break;
    }
    close(read_fd);
    close(write_fd);
  });
  install_handlers();
}

ExitSignals::~ExitSignals() {
  if (!watcher_.joinable()) return;
  restore_handlers();
  const int fd = g_wake_fd.exchange(-1);
  const unsigned char stop = kStopWatching;
  ssize_t ignored = write(fd, &stop, 1);
  (void)ignored;
  watcher_.join();
}

}  // namespace quorvex::app
