#include "system/program_launch.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "support/text.h"

extern char** environ;

namespace quorvex::system {

namespace fs = std::filesystem;

namespace {

std::string system_error_text(int code) { return std::strerror(code); }

// posix_spawn's argument vector: the program, then the arguments.
std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

bool is_executable_file(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Reads both pipes to their end without letting either fill up; false when the deadline passed first.
bool drain(int out_fd, int err_fd, std::string& out, std::string& err,
           std::optional<std::chrono::steady_clock::time_point> deadline) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  char buffer[4096];
  bool in_time = true;
  while (open_count > 0) {
    int wait_ms = -1;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        in_time = false;
        break;
      }
      wait_ms = static_cast<int>(std::min<std::int64_t>(left.count() + 1, 60'000));
    }
    const int ready = ::poll(fds, 2, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (pollfd& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  return in_time;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Waits for the process until the deadline; false when it is still running then.
bool wait_until(pid_t pid, std::chrono::steady_clock::time_point deadline, int& status) {
  while (true) {
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

Status launch_detached(const LaunchRequest& request) {
  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(actions.get(), 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
  if (request.working_dir) posix_spawn_file_actions_addchdir_np(actions.get(), request.working_dir->c_str());
  SpawnAttributes attributes;
  posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSID);

  std::vector<char*> argv = argv_of(request.program, request.args);
  pid_t pid = 0;
  int code =
      ::posix_spawnp(&pid, request.program.c_str(), actions.get(), attributes.get(), argv.data(), environ);
  if (code != 0) return Err(system_error_text(code));
  std::thread([pid] { wait_for(pid); }).detach();
  return {};
}

std::optional<fs::path> find_on_path(std::string_view name, std::string_view search_path,
                                     RelativePathEntries relative) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    if (is_executable_file(fs::path(name))) return fs::path(name);
    return std::nullopt;
  }
  std::string_view dirs = search_path;
  while (true) {
    const std::size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    const bool searched = relative == RelativePathEntries::Search || (!dir.empty() && dir.front() == '/');
    fs::path candidate = fs::path(dir.empty() ? "." : std::string(dir)) / std::string(name);
    if (searched && is_executable_file(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

bool command_exists_on_path(std::string_view name, std::string_view search_path) {
  return find_program(name, search_path).has_value();
}

std::optional<fs::path> find_program(std::string_view name, std::string_view search_path) {
  return find_on_path(name, search_path, RelativePathEntries::Skip);
}

bool CapturedRun::exited_zero() const {
  return !timed_out && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
}

Result<CapturedRun> run_captured(const fs::path& working_dir, const std::string& program,
                                 const std::vector<std::string>& args,
                                 std::optional<std::chrono::milliseconds> time_limit) {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return Err(system_error_text(errno));
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    const int code = errno;
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return Err(system_error_text(code));
  }
  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.get(), out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(actions.get(), err_pipe[1], 2);
  posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
  if (!working_dir.empty()) posix_spawn_file_actions_addchdir_np(actions.get(), working_dir.c_str());
  SpawnAttributes attributes;
  posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(attributes.get(), 0);

  std::vector<char*> argv = argv_of(program, args);
  pid_t pid = 0;
  const auto started = std::chrono::steady_clock::now();
  int code = ::posix_spawnp(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (code != 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return Err(system_error_text(code));
  }
  CapturedRun run;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (time_limit) deadline = started + *time_limit;
  // A program may close its outputs and go on running: the deadline holds for its end too.
  if (!drain(out_pipe[0], err_pipe[0], run.out, run.err, deadline) ||
      (deadline && !wait_until(pid, *deadline, run.wait_status))) {
    run.timed_out = true;
    ::kill(-pid, SIGKILL);
    run.wait_status = wait_for(pid);
  } else if (!deadline) {
    run.wait_status = wait_for(pid);
  }
  // Whatever the program started stays in its group; none of it outlives a run that ran out of time.
  if (run.timed_out) ::kill(-pid, SIGKILL);
  return run;
}

Status run_command_checked(const fs::path& working_dir, const std::string& program,
                           const std::vector<std::string>& args, std::string_view shown) {
  Result<CapturedRun> run = run_captured(working_dir, program, args);
  if (!run.ok()) return Err(run.error());
  if (run->exited_zero()) return {};

  std::string detail = trimmed(to_valid_utf8(run->err));
  if (detail.empty()) detail = trimmed(to_valid_utf8(run->out));
  std::string text = shown.empty() ? program : std::string(shown);
  for (const std::string& arg : args) text += " " + arg;
  return Err(trimmed(text + " failed. " + detail));
}

}  // namespace quorvex::system
