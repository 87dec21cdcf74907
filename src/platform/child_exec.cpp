#include "platform/child_exec.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace quorvex::platform::detail {

namespace {

// keyctl(2)'s operation that makes the caller's session keyring a new one (a null name: anonymous).
constexpr long kKeyctlJoinSessionKeyring = 1;

// How long what a contained program left running gets to end after TERM before it is killed.
constexpr long kKeeperLeftoverGraceMs = 1000;

[[noreturn]] void fail(int report_fd, int failure) {
  [[maybe_unused]] auto written = ::write(report_fd, &failure, sizeof failure);
  ::_exit(127);
}

// Closes every descriptor from `first` on, except the one named `kept` (-1: none); with `on_exec`
// they are only marked to close at exec.
void close_from(int first, int kept, bool on_exec) {
  const unsigned flags = on_exec ? CLOSE_RANGE_CLOEXEC : 0U;
  auto range = [&](unsigned low, unsigned high) {
    if (low > high) return;
    if (::syscall(SYS_close_range, low, high, flags) == 0) return;
    for (unsigned fd = low; fd <= high && fd < 65536U; ++fd) {
      if (on_exec) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
      } else {
        ::close(static_cast<int>(fd));
      }
    }
  };
  if (kept < first) {
    range(static_cast<unsigned>(first), ~0U);
    return;
  }
  range(static_cast<unsigned>(first), static_cast<unsigned>(kept) - 1U);
  range(static_cast<unsigned>(kept) + 1U, ~0U);
}

std::int64_t now_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

struct LinuxDirent64 {
  std::uint64_t d_ino;
  std::int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

// The parent of process `pid` (its decimal name in /proc), read from /proc/<pid>/stat; -1 when unknown.
long parent_of(const char* pid_name) {
  char path[64] = "/proc/";
  std::size_t at = 6;
  for (const char* c = pid_name; *c != '\0' && at < sizeof path - 6; ++c) path[at++] = *c;
  for (const char* c = "/stat"; *c != '\0'; ++c) path[at++] = *c;
  path[at] = '\0';
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char line[256];
  const ssize_t got = ::read(fd, line, sizeof line - 1);
  ::close(fd);
  if (got <= 0) return -1;
  // "pid (comm) state ppid ...": the name may hold ')' itself, the fields after it never do.
  ssize_t close_paren = got - 1;
  while (close_paren >= 0 && line[close_paren] != ')') --close_paren;
  if (close_paren < 0 || close_paren + 4 >= got) return -1;
  ssize_t i = close_paren + 4;  // past ") S "
  long parent = 0;
  bool digits = false;
  for (; i < got && line[i] >= '0' && line[i] <= '9'; ++i) {
    parent = parent * 10 + (line[i] - '0');
    digits = true;
  }
  return digits ? parent : -1;
}

// Sends the signal to every child of this process; the number of children found.
int signal_children(int signal_number) {
  const long self = static_cast<long>(::getpid());
  const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return 0;
  alignas(8) char buffer[8192];
  int found = 0;
  for (;;) {
    const long got = ::syscall(SYS_getdents64, proc, buffer, sizeof buffer);
    if (got <= 0) break;
    for (long offset = 0; offset < got;) {
      const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + offset);
      offset += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] < '0' || name[0] > '9') continue;
      if (parent_of(name) != self) continue;
      long pid = 0;
      for (const char* c = name; *c >= '0' && *c <= '9'; ++c) pid = pid * 10 + (*c - '0');
      ::kill(static_cast<pid_t>(pid), signal_number);
      ++found;
    }
  }
  ::close(proc);
  return found;
}

// Reaps every ended child; notes the program's exit. False once no child is left.
bool reap_children(pid_t program, int& code, bool& program_ended) {
  for (;;) {
    int status = 0;
    const pid_t got = ::waitpid(-1, &status, WNOHANG);
    if (got > 0) {
      if (got == program) {
        code = exit_code_of(status);
        program_ended = true;
      }
      continue;
    }
    return got == 0;
  }
}

// True when the end signal is among the signals waiting on `signal_fd`.
bool drain_signals(int signal_fd) {
  bool end_now = false;
  signalfd_siginfo info{};
  while (::read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (static_cast<int>(info.ssi_signo) == kKeeperEndSignal) end_now = true;
  }
  return end_now;
}

// Ends every process below the keeper: with `graceful`, TERM and a grace period first; then KILL
// until none is left (the children of a killed process become the keeper's, and are killed next).
void end_tree(int signal_fd, bool graceful) {
  int code = 0;
  bool ended = false;
  // With no child left nothing runs below the keeper (an orphan of the tree becomes the keeper's child),
  // so there is nothing to look for in /proc: a walk of every process's status on a busy machine.
  if (!reap_children(-1, code, ended)) return;
  if (graceful && signal_children(SIGTERM) > 0) {
    signal_children(SIGCONT);
    const std::int64_t deadline = now_ms() + kKeeperLeftoverGraceMs;
    for (;;) {
      if (!reap_children(-1, code, ended)) return;
      const std::int64_t left = deadline - now_ms();
      if (left <= 0) break;
      pollfd watched{signal_fd, POLLIN, 0};
      ::poll(&watched, 1, static_cast<int>(left));
      if (drain_signals(signal_fd)) break;
    }
  }
  for (;;) {
    if (!reap_children(-1, code, ended)) return;
    signal_children(SIGKILL);
    int status = 0;
    const pid_t got = ::waitpid(-1, &status, 0);
    if (got < 0 && errno != EINTR) return;
  }
}

}  // namespace

void exec_in_child(const ChildExec& exec) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int number = 1; number < NSIG; ++number) sigaction(number, &defaults, nullptr);
  int report_fd = exec.report_fd;
  int ruleset_fd = exec.landlock_ruleset_fd;
  // The descriptors handed over by number first move above the numbers they are to take, together
  // with the report pipe and the rule set, so that no placing overwrites another one still needed.
  const int numbered = exec.numbered_count;
  if (numbered > kMaxNumberedFds || (numbered > 0 && exec.inherited_count > 0)) fail(report_fd, EINVAL);
  int sources[kMaxNumberedFds] = {-1, -1, -1, -1};
  const int first_free = 3 + numbered;
  if (numbered > 0) {
    auto above = [&](int fd) {
      if (fd < 0 || fd >= first_free) return fd;
      const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, first_free);
      if (moved < 0) fail(report_fd, errno);
      return moved;
    };
    report_fd = above(report_fd);
    ruleset_fd = above(ruleset_fd);
    for (int i = 0; i < numbered; ++i) {
      sources[i] = ::fcntl(exec.numbered_fds[i], F_DUPFD_CLOEXEC, first_free);
      if (sources[i] < 0) fail(report_fd, errno);
    }
  }
  // Every descriptor above the standard streams closes at exec; the report pipe stays open until then.
  close_from(3, -1, true);
  for (int i = 0; i < numbered; ++i) {
    if (::dup2(sources[i], 3 + i) < 0) fail(report_fd, errno);
  }
  for (int i = 0; i < exec.inherited_count; ++i) {
    if (::fcntl(exec.inherited_fds[i], F_SETFD, 0) != 0) fail(report_fd, errno);
  }
  if (exec.folder != nullptr && ::chdir(exec.folder) != 0) fail(report_fd, errno);
  // A kernel without keys (ENOSYS), or a filter that forbids them (EPERM, as container runtimes
  // have it), leaves the program no keyring to read either.
  if (exec.own_session_keyring && ::syscall(SYS_keyctl, kKeyctlJoinSessionKeyring, nullptr) < 0 &&
      errno != ENOSYS && errno != EPERM) {
    fail(report_fd, errno);
  }
  if (ruleset_fd >= 0) {
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) fail(report_fd, errno);
    if (::syscall(__NR_landlock_restrict_self, ruleset_fd, 0U) != 0) fail(report_fd, errno);
  }
  if (exec.syscall_filter != nullptr) {
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) fail(report_fd, errno);
    if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, exec.syscall_filter) != 0) fail(report_fd, errno);
  }
  ::execve(exec.program, exec.argv, exec.envp);
  fail(report_fd, errno);
}

void keep_child_tree(const ChildExec& exec, pid_t parent) {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, nullptr);
  if (::prctl(PR_SET_PDEATHSIG, kKeeperEndSignal, 0, 0, 0) != 0) fail(exec.report_fd, errno);
  if (::getppid() != parent) fail(exec.report_fd, ESRCH);  // the parent went before the signal was set
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) fail(exec.report_fd, errno);
  sigset_t watched;
  sigemptyset(&watched);
  sigaddset(&watched, SIGCHLD);
  sigaddset(&watched, kKeeperEndSignal);
  const int signal_fd = ::signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signal_fd < 0) fail(exec.report_fd, errno);
  const pid_t program = ::fork();
  if (program < 0) fail(exec.report_fd, errno);
  if (program == 0) exec_in_child(exec);
  // The keeper holds nothing of the program's: its streams, the report pipe and the parent's other
  // descriptors close, so the program's end is seen by whoever reads its output.
  close_from(0, signal_fd, false);

  int code = 1;
  bool program_ended = false;
  for (;;) {
    pollfd waiting{signal_fd, POLLIN, 0};
    ::poll(&waiting, 1, -1);
    const bool end_now = drain_signals(signal_fd);
    reap_children(program, code, program_ended);
    if (end_now) {
      end_tree(signal_fd, false);
      ::_exit(program_ended ? code : 128 + SIGKILL);
    }
    if (program_ended) {
      end_tree(signal_fd, true);
      ::_exit(code);
    }
  }
}

}  // namespace quorvex::platform::detail

namespace quorvex::platform {

void close_on_exec_from(int first) { detail::close_from(first, -1, true); }

}  // namespace quorvex::platform
