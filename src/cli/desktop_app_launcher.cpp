#include "cli/desktop_app_launcher.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/os_error.h"

namespace quorvex::cli {
namespace {

// Code run between fork and exec may only make async-signal-safe calls.
[[noreturn]] void exec_in_new_session(const char* path, int report_fd, int null_fd) {
  // A session of its own: the terminal's Ctrl-C and hang-up stay with the command line.
  setsid();
  // A standard stream that is no terminal (a pipe, a file) would hold up whoever waits for its end
  // (`out=$(quorvex oneshot ...)`) for as long as the application runs: it gets /dev/null instead.
  for (int stream = 0; stream <= 2; ++stream) {
    if (null_fd >= 0 && isatty(stream) == 0) dup2(null_fd, stream);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) sigaction(signal_number, &standard, nullptr);
  // Nothing of this process but the standard streams reaches the application
  // (the report pipe closes on exec too).
  syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  char* const argv[] = {const_cast<char*>(path), nullptr};
  execv(path, argv);
  const int code = errno;
  ssize_t ignored = write(report_fd, &code, sizeof code);
  (void)ignored;
  _exit(127);
}

// The errno the started process reported, 0 when its exec succeeded (the pipe
// closed without a word).
int read_start_report(int fd) {
  int code = 0;
  std::size_t got = 0;
  while (got < sizeof code) {
    const ssize_t n = read(fd, reinterpret_cast<char*>(&code) + got, sizeof code - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got == sizeof code ? code : 0;
}

}  // namespace

std::optional<AppEnding> StartedDesktopApp::ending() {
  if (ended_ || pid_ <= 0) return ended_;
  int status = 0;
  pid_t got = 0;
  do {
    got = waitpid(pid_, &status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return std::nullopt;
  AppEnding ending;
  if (got == pid_ && WIFEXITED(status)) {
    ending.exit_code = WEXITSTATUS(status);
  } else if (got == pid_ && WIFSIGNALED(status)) {
    ending.signal_number = WTERMSIG(status);
  }
  ended_ = ending;
  return ended_;
}

Result<StartedDesktopApp> launch_desktop_app(const std::optional<std::filesystem::path>& executable) {
  if (!executable || executable->empty()) return Err("Could not find the Quorvex executable to start it.");
  const std::string path = executable->string();
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return Err("Could not start Quorvex: " + os_err(errno).message);
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t application = fork();
  if (application == 0) {
    close(report[0]);
    exec_in_new_session(path.c_str(), report[1], null_fd);
  }
  const int fork_error = errno;
  close(report[1]);
  if (null_fd >= 0) close(null_fd);
  if (application < 0) {
    close(report[0]);
    return Err("Could not start Quorvex: " + os_err(fork_error).message);
  }
  const int start_error = read_start_report(report[0]);
  close(report[0]);
  if (start_error != 0) {
    // The child ends right after its report.
    while (waitpid(application, nullptr, 0) < 0 && errno == EINTR) {
    }
    return Err("Could not start Quorvex: " + os_err(start_error).message);
  }
  return StartedDesktopApp(application);
}

}  // namespace quorvex::cli
