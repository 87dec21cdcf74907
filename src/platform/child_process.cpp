#include "platform/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <tuple>

#include "platform/child_exec.h"
#include "platform/spawning_thread.h"
#include "platform/syscall_filter.h"
#include "support/os_error.h"

extern char** environ;

namespace quorvex::platform {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void UniqueFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

namespace {

// The environment of the child: the inherited one (only the kept names, when given) without the removed
// and replaced names, then the added variables in their order.
std::vector<std::string> child_environment(const ChildSpawnRequest& request) {
  auto passed_on = [&](std::string_view name, std::string_view value) {
    if (request.kept_env_names) {
      const auto& kept = *request.kept_env_names;
      if (std::find(kept.begin(), kept.end(), name) == kept.end() || value.starts_with("()")) return false;
    }
    for (const auto& prefix : request.removed_env_prefixes) {
      if (name.starts_with(prefix)) return false;
    }
    for (const auto& removed : request.removed_env_names) {
      if (name == removed) return false;
    }
    for (const auto& [added, unused] : request.added_env) {
      if (name == added) return false;
    }
    return true;
  };
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || !passed_on(text.substr(0, equals), text.substr(equals + 1))) continue;
    entries.emplace_back(text);
  }
  for (const auto& [name, value] : request.added_env) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Waits for the child's report: nothing when exec succeeded (the pipe closed), else the errno it sent.
int read_exec_report(int report_fd) {
  int failure = 0;
  for (;;) {
    const ssize_t got = ::read(report_fd, &failure, sizeof failure);
    if (got < 0 && errno == EINTR) continue;
    return got == static_cast<ssize_t>(sizeof failure) ? failure : 0;
  }
}

void set_non_blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// A pipe, both ends close-on-exec.
Result<std::pair<UniqueFd, UniqueFd>> make_pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return os_err(errno);
  return std::pair{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// A file the child writes one of its outputs to: created or emptied, readable by the user alone.
Result<UniqueFd> open_output_file(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return os_err(errno);
  return UniqueFd(fd);
}

// How a child runs: its program (bubblewrap around the command when jailed in a namespace), and what
// the forked child needs of it.
struct ChildLaunch {
  std::vector<std::string> arguments;
  ChildProcess::Containment containment = ChildProcess::Containment::none;
  std::vector<UniqueFd> empty_sources;  // what the covers of hidden files are made of, one each
  std::vector<int> inherited;           // their numbers
  UniqueFd landlock_ruleset;
  bool own_session_keyring = false;
  UniqueFd syscall_filter_source;  // what bubblewrap loads as the filter, when it jails
  bool syscall_filter = false;     // the child applies the filter itself (no bubblewrap)
};

// Has bubblewrap apply the jail's system call filter to the command: the program's descriptor stays
// open across exec and is named before the command's arguments.
Result<void> add_syscall_filter(ChildLaunch& launch, std::vector<std::string>& jail_arguments) {
  if (jail_syscall_filter().empty()) return {};
  auto source = jail_syscall_filter_source();
  if (!source.ok()) return Err("The command's system call filter could not be made: " + source.error());
  launch.syscall_filter_source = std::move(source).value();
  launch.inherited.push_back(launch.syscall_filter_source.get());
  const auto end_of_options = std::find(jail_arguments.begin(), jail_arguments.end(), "--");
  jail_arguments.insert(end_of_options, {"--seccomp", std::to_string(launch.syscall_filter_source.get())});
  return {};
}

Result<ChildLaunch> plan_launch(const ChildSpawnRequest& request) {
  ChildLaunch launch;
  std::vector<std::string> command =
      request.argv.empty() ? std::vector<std::string>{"/bin/sh", "-c", request.command} : request.argv;
  const bool contained = request.contain_process_tree || request.files.has_value();
  if (!contained) {
    launch.arguments = std::move(command);
    return launch;
  }
  const JailSupport& jail = request.jail;
  if (jail.mechanism == JailMechanism::mount_namespace && !jail.bwrap_program.empty()) {
    std::vector<std::string> jail_arguments;
    if (request.files) {
      const std::vector<JailMount> mounts = plan_jail_mounts(*request.files);
      for (const JailMount& mount : mounts) {
        if (mount.kind != JailMount::Kind::hidden_file) continue;
        const int empty = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (empty < 0) return os_err(errno);
        launch.empty_sources.emplace_back(empty);
        launch.inherited.push_back(empty);
      }
      std::error_code error;
      const std::filesystem::path folder =
          request.working_dir.empty() ? std::filesystem::path() : std::filesystem::canonical(request.working_dir, error);
      jail_arguments = bwrap_arguments(mounts, error ? request.working_dir : folder, launch.inherited, command);
      if (auto filtered = add_syscall_filter(launch, jail_arguments); !filtered.ok()) return Err(filtered.error());
    } else {
      jail_arguments = bwrap_contained_arguments(request.working_dir, command);
    }
    launch.arguments = {jail.bwrap_program.string()};
    launch.arguments.insert(launch.arguments.end(), jail_arguments.begin(), jail_arguments.end());
    launch.containment = ChildProcess::Containment::pid_namespace;
    if (request.files) {
      // Scoped before bubblewrap runs, by a rule set that leaves it free to mount.
      launch.landlock_ruleset = UniqueFd(make_landlock_scope_ruleset(jail.landlock_abi));
      launch.own_session_keyring = true;
    }
    return launch;
  }
  launch.containment = ChildProcess::Containment::keeper;
  if (request.files && jail.mechanism == JailMechanism::landlock) {
    const int ruleset = make_landlock_ruleset(*request.files, jail.landlock_abi);
    if (ruleset < 0) return Err("The kernel refused the command's file confinement: " + os_err(errno).message);
    launch.landlock_ruleset = UniqueFd(ruleset);
  }
  launch.own_session_keyring = request.files.has_value();
  launch.syscall_filter = request.files.has_value() && !jail_syscall_filter().empty();
  launch.arguments = std::move(command);
  return launch;
}

}  // namespace

Result<std::pair<std::unique_ptr<ChildProcess>, ChildStreams>> ChildProcess::spawn(
    const ChildSpawnRequest& request) {
  if (!request.contain_process_tree && !request.files) return spawn_here(request);
  // A contained child ends when the thread that forked it ends: it is forked on the thread that lasts
  // as long as the process.
  std::optional<Result<std::pair<std::unique_ptr<ChildProcess>, ChildStreams>>> spawned;
  run_on_spawning_thread([&] { spawned.emplace(spawn_here(request)); });
  return std::move(*spawned);
}

Result<std::pair<std::unique_ptr<ChildProcess>, ChildStreams>> ChildProcess::spawn_here(
    const ChildSpawnRequest& request) {
  if (!request.working_dir.empty()) {
    std::error_code folder_error;
    if (!std::filesystem::is_directory(request.working_dir, folder_error)) {
      return Err(folder_error ? os_err(folder_error.value()).message : os_err(ENOTDIR).message);
    }
  }
  auto planned = plan_launch(request);
  if (!planned.ok()) return Err(planned.error());
  ChildLaunch& launch = planned.value();
  std::vector<std::string> environment = child_environment(request);
  std::vector<char*> envp = pointers_to(environment);
  std::vector<char*> argv = pointers_to(launch.arguments);
  const std::string program = launch.arguments.front();
  const std::string folder = request.working_dir.string();

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return os_err(errno);
  UniqueFd report_read(report[0]);
  UniqueFd report_write(report[1]);

  detail::ChildExec exec;
  exec.report_fd = report_write.get();
  exec.folder = request.working_dir.empty() ? nullptr : folder.c_str();
  exec.program = program.c_str();
  exec.argv = argv.data();
  exec.envp = envp.data();
  exec.landlock_ruleset_fd = launch.landlock_ruleset.get();
  exec.own_session_keyring = launch.own_session_keyring;
  const std::vector<sock_filter>& filter = jail_syscall_filter();
  const sock_fprog filter_program{static_cast<unsigned short>(filter.size()), const_cast<sock_filter*>(filter.data())};
  exec.syscall_filter = launch.syscall_filter ? &filter_program : nullptr;
  exec.inherited_fds = launch.inherited.data();
  exec.inherited_count = static_cast<int>(launch.inherited.size());
  if (request.numbered_fds.size() > static_cast<std::size_t>(detail::kMaxNumberedFds) ||
      (!request.numbered_fds.empty() && !launch.inherited.empty())) {
    return os_err(EINVAL);
  }
  exec.numbered_fds = request.numbered_fds.data();
  exec.numbered_count = static_cast<int>(request.numbered_fds.size());
  const pid_t parent = ::getpid();
  auto run_child = [&]() {
    if (launch.containment == ChildProcess::Containment::keeper) detail::keep_child_tree(exec, parent);
    detail::exec_in_child(exec);
  };

  ChildStreams streams;
  pid_t pid = -1;
  if (request.use_pty) {
    struct winsize size {};
    size.ws_row = request.rows;
    size.ws_col = request.columns;
    int master = -1;
    pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return os_err(errno);
    if (pid == 0) run_child();
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    streams.output = UniqueFd(master);
  } else {
    // Each standard stream of the child: its end of a pipe, or a file; ours is kept in `streams`.
    UniqueFd child_in;
    UniqueFd child_out;
    UniqueFd child_err;
    if (request.pipe_input) {
      auto pipe = make_pipe();
      if (!pipe.ok()) return Err(pipe);
      child_in = std::move(pipe->first);
      streams.input = std::move(pipe->second);
    } else {
      const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (null_fd < 0) return os_err(errno);
      child_in = UniqueFd(null_fd);
    }
    for (auto [file, child_end, ours] : {std::tuple{&request.output_file, &child_out, &streams.output},
                                         std::tuple{&request.error_file, &child_err, &streams.error}}) {
      if (*file) {
        auto opened = open_output_file(**file);
        if (!opened.ok()) return Err(opened);
        *child_end = std::move(opened).value();
        continue;
      }
      auto pipe = make_pipe();
      if (!pipe.ok()) return Err(pipe);
      *ours = std::move(pipe->first);
      *child_end = std::move(pipe->second);
    }
    pid = ::fork();
    if (pid < 0) return os_err(errno);
    if (pid == 0) {
      ::setsid();
      ::dup2(child_in.get(), 0);
      ::dup2(child_out.get(), 1);
      ::dup2(child_err.get(), 2);
      run_child();
    }
    for (UniqueFd* ours : {&streams.output, &streams.error, &streams.input}) {
      if (ours->valid()) set_non_blocking(ours->get());
    }
  }
  std::unique_ptr<ChildProcess> child(new ChildProcess(pid, launch.containment));
  child->exit_fd_ = UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  report_write.reset();
  if (const int failure = read_exec_report(report_read.get()); failure != 0) {
    return os_err(failure);  // the child ends at once; its destructor reaps it
  }
  if (request.use_pty) {
    set_non_blocking(streams.output.get());
    const int input = ::fcntl(streams.output.get(), F_DUPFD_CLOEXEC, 0);
    if (input < 0) return os_err(errno);
    streams.input = UniqueFd(input);
  }
  return std::pair{std::move(child), std::move(streams)};
}

ChildProcess::~ChildProcess() {
  bool reaped = false;
  {
    std::lock_guard lock(mutex_);
    (void)try_wait_locked();
    reaped = reaped_;
  }
  // The child or a process it started still runs: the group goes with the object.
  if (!reaped) stop_group(std::chrono::milliseconds(2000));
  std::lock_guard lock(mutex_);
  for (int attempt = 0; attempt < 400 && !reaped_; ++attempt) {
    if (!try_wait_locked().ok()) break;
    if (!reaped_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

Result<std::optional<int>> ChildProcess::try_wait() {
  std::lock_guard lock(mutex_);
  return try_wait_locked();
}

Result<std::optional<int>> ChildProcess::try_wait_locked() {
  if (reaped_) return exit_code_;
  if (!exit_code_) {
    // Whether the child has ended, leaving it to be reaped below.
    siginfo_t info{};
    int waited = 0;
    do {
      waited = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) return os_err(errno);
    if (info.si_pid != pid_) return std::optional<int>{};
    if (info.si_code == CLD_EXITED) {
      exit_code_ = info.si_status;
      // A keeper leaves by its own exit only once no process of its tree is left (it waits for its last
      // child), and every process of its group is of its tree: no need to look through /proc for one.
      tree_ended_ = containment_ == Containment::keeper;
    } else if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) {
      exit_code_ = 128 + info.si_status;
    } else {
      return std::optional<int>{};
    }
  }
  const bool group_alive = !tree_ended_ && process_group_alive(pid_);
  if (!group_alive) {
    int status = 0;
    pid_t got = 0;
    do {
      got = ::waitpid(pid_, &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == pid_) reaped_ = true;
  }
  // The jail's init is of the group, and it ends only once every process of the namespace has.
  if (containment_ == Containment::pid_namespace && group_alive) return std::optional<int>{};
  return exit_code_;
}

bool ChildProcess::signal_group(int signal_number) {
  std::lock_guard lock(mutex_);
  if (reaped_) return false;  // the id may lead someone else's group by now
  return ::kill(-pid_, signal_number) == 0;
}

bool ChildProcess::group_alive() {
  std::lock_guard lock(mutex_);
  if (reaped_) return false;
  if (containment_ == Containment::keeper && exit_fd_.valid()) {
    // The keeper leads the group: while it runs, the group is alive, and once it has left by its own
    // exit nothing of its tree is (try_wait_locked reaps it then). Only a keeper ended otherwise (a
    // signal) leaves the process table to be looked through.
    pollfd exited{exit_fd_.get(), POLLIN, 0};
    if (::poll(&exited, 1, 0) == 0) return true;
    (void)try_wait_locked();
    if (reaped_) return false;
  }
  const bool alive = process_group_alive(pid_);
  (void)try_wait_locked();  // reaps the ended child once its group is empty
  return alive;
}

bool ChildProcess::stop_group(std::chrono::milliseconds grace) {
  auto wait_gone = [&](std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (group_alive()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      if (containment_ == Containment::keeper && exit_fd_.valid()) {
        // Woken by the keeper's exit rather than at the next look.
        pollfd exited{exit_fd_.get(), POLLIN, 0};
        (void)::poll(&exited, 1, 10);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return true;
  };
  if (!group_alive()) return true;
  signal_group(SIGTERM);
  signal_group(SIGCONT);  // a stopped process handles SIGTERM only once it runs again
  if (wait_gone(grace)) return true;
  // A keeper killed with its group would leave what the program moved out of the group running: it is
  // asked to end everything first.
  if (containment_ == Containment::keeper) {
    {
      std::lock_guard lock(mutex_);
      if (!reaped_) ::kill(pid_, detail::kKeeperEndSignal);
    }
    if (wait_gone(grace)) return true;
  }
  signal_group(SIGKILL);
  return wait_gone(grace);
}

bool process_group_alive(pid_t group) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return ::kill(-group, 0) == 0;
  bool alive = false;
  while (dirent* entry = ::readdir(proc)) {
    const char* name = entry->d_name;
    if (name[0] < '0' || name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (comm) state ppid pgrp ...": the command name may hold blanks and parentheses.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) continue;
    const char state = line[close + 2];
    long parent = 0;
    long process_group = 0;
    if (std::sscanf(line.c_str() + close + 3, " %ld %ld", &parent, &process_group) != 2) continue;
    if (process_group == group && state != 'Z' && state != 'X') {
      alive = true;
      break;
    }
  }
  ::closedir(proc);
  return alive;
}

std::optional<std::size_t> read_or_wake(int fd, int wake_fd, char* buffer, std::size_t size) {
  for (;;) {
    // Read first: while output streams in, a non-blocking descriptor needs no poll before each read.
    const ssize_t got = ::read(fd, buffer, size);
    if (got > 0) return static_cast<std::size_t>(got);
    if (got == 0) return std::size_t{0};
    if (errno == EINTR) continue;
    if (errno == EIO) return std::size_t{0};  // a pseudo-terminal whose other side is closed
    if (errno != EAGAIN) return std::nullopt;
    pollfd watched[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    const int ready = ::poll(watched, wake_fd >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno != EINTR) return std::nullopt;
    if (wake_fd >= 0 && (watched[1].revents & POLLIN) != 0) return std::nullopt;
  }
}

Status write_all(int fd, std::string_view data) {
  constexpr int kWriteWaitMs = 5000;
  while (!data.empty()) {
    const ssize_t wrote = ::write(fd, data.data(), data.size());
    if (wrote > 0) {
      data.remove_prefix(static_cast<std::size_t>(wrote));
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && errno == EAGAIN) {
      pollfd watched{fd, POLLOUT, 0};
      const int ready = ::poll(&watched, 1, kWriteWaitMs);
      if (ready == 0) return Err("The program does not take input.");
      continue;
    }
    return os_err(errno);
  }
  return {};
}

Result<WakeSignal> WakeSignal::make() {
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) return os_err(errno);
  return WakeSignal(UniqueFd(fd));
}

void WakeSignal::signal() {
  const std::uint64_t one = 1;
  [[maybe_unused]] auto wrote = ::write(fd_.get(), &one, sizeof one);
}

}  // namespace quorvex::platform
