#include "terminal/confined_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace quorvex::terminal {

namespace {

using Clock = std::chrono::steady_clock;

int milliseconds_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left + 1, 0, 60'000));
}

// Reads both outputs to their end; false when the deadline came first.
bool drain(platform::ChildStreams& streams, system::CapturedRun& run, Clock::time_point deadline) {
  pollfd fds[2] = {{streams.output.get(), POLLIN, 0}, {streams.error.get(), POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  char buffer[4096];
  int open = 0;
  for (pollfd& fd : fds) open += fd.fd >= 0 ? 1 : 0;
  while (open > 0) {
    if (Clock::now() >= deadline) return false;
    const int ready = ::poll(fds, 2, milliseconds_left(deadline));
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; ready > 0 && i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return true;
}

// The child's exit code once it has ended; nothing when the deadline came first.
std::optional<int> wait_for_end(platform::ChildProcess& child, Clock::time_point deadline) {
  while (true) {
    auto ended = child.try_wait();
    if (!ended.ok()) return 128 + SIGKILL;
    if (*ended) return **ended;
    if (Clock::now() >= deadline) return std::nullopt;
    if (child.exit_fd() >= 0) {
      pollfd fd{child.exit_fd(), POLLIN, 0};
      ::poll(&fd, 1, std::min(milliseconds_left(deadline), 20));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

}  // namespace

Result<system::CapturedRun> run_child_to_end(platform::ChildSpawnRequest request, std::chrono::milliseconds time_limit) {
  request.use_pty = false;
  request.pipe_input = false;
  const Clock::time_point deadline = Clock::now() + time_limit;
  auto spawned = platform::ChildProcess::spawn(request);
  if (!spawned.ok()) return Err(spawned.error());
  auto [child, streams] = std::move(spawned).value();
  system::CapturedRun run;
  std::optional<int> code;
  if (drain(streams, run, deadline)) code = wait_for_end(*child, deadline);
  if (!code) {
    run.timed_out = true;
    child->signal_group(SIGKILL);
    (void)child->stop_group(std::chrono::milliseconds(1000));
    code = 128 + SIGKILL;
  }
  run.wait_status = *code > 128 ? (*code - 128) : (*code << 8);
  return run;
}

}  // namespace quorvex::terminal
