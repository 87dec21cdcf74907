#include "mcp/stdio_transport.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "mcp/mcp_protocol.h"
#include "platform/child_process.h"
#include "support/os_error.h"
#include "support/text.h"

namespace quorvex::mcp {

namespace {

using namespace std::chrono_literals;

// How long a server whose input was closed gets to end on its own before its group is stopped, and
// the grace of each step of that stop.
constexpr auto kExitGrace = 2000ms;

struct StdioCore {
  std::unique_ptr<platform::ChildProcess> child;
  platform::ChildStreams streams;
  platform::UniqueFd wake;  // an eventfd: written to wake the I/O thread
  TransportEvents events;

  std::mutex mutex;
  std::deque<std::string> outbox;  // whole lines waiting to be written
  bool stop_requested = false;

  void signal_wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto wrote = ::write(wake.get(), &one, sizeof one);
  }
};

// What the text of a server that exited says of its cause: its error output, which would name it, is read
// and dropped (see the header), so the user is told where to find it.
constexpr const char* kExitCauseHint =
    "; its error output is not passed on, as it may hold the server's secrets: run the server's command in a "
    "terminal to see why";

// The text of an ended connection: how the process ended, when it did so within a moment.
std::string ended_reason(platform::ChildProcess& child) {
  if (child.exit_fd() >= 0) {
    pollfd exited{child.exit_fd(), POLLIN, 0};
    ::poll(&exited, 1, 1000);
  }
  auto code = child.try_wait();
  if (code.ok() && code->has_value()) {
    if (**code == 0) return "MCP server process exited with code 0";
    return "MCP server process exited with code " + std::to_string(**code) + kExitCauseHint;
  }
  return "MCP server process closed its output";
}

// The server's output cut into lines, each measured before it is handed on: a line longer than the
// bound is refused whole, however it arrived (in one write with its newline or over many reads).
class LineReader {
 public:
  // Takes what was read; parses and delivers every whole line that came complete (lines that are not
  // JSON, a stray log line, are skipped). False once a line, finished or not, is over the bound:
  // nothing of it was delivered, and the connection is to end.
  bool take(std::string_view chunk, const TransportEvents& events) {
    buffer_.append(chunk);
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = buffer_.find('\n', scanned_);
      if (end == std::string::npos) break;
      if (end - start > kMaxMcpMessageBytes) return false;
      const std::string_view line = trim_white_space(std::string_view(buffer_).substr(start, end - start));
      start = end + 1;
      scanned_ = start;
      if (line.empty()) continue;
      auto parsed = parse_json_within_depth(line);
      if (parsed.ok()) events.message(std::move(parsed->value));
    }
    buffer_.erase(0, start);
    scanned_ = buffer_.size();  // the unfinished rest holds no newline
    return buffer_.size() <= kMaxMcpMessageBytes;
  }

 private:
  std::string buffer_;
  std::size_t scanned_ = 0;  // bytes at the front of buffer_ known to hold no newline
};

// Ends the server: its input closes, it gets a moment to end on its own, then its group is stopped.
void end_server(StdioCore& core) {
  core.streams.input.reset();
  core.streams.output.reset();
  const auto deadline = std::chrono::steady_clock::now() + kExitGrace;
  while (core.child->group_alive() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  core.child->stop_group(std::chrono::duration_cast<std::chrono::milliseconds>(kExitGrace));
}

void io_loop(std::shared_ptr<StdioCore> core) {
  // A write to a server that stopped reading must not end the application: SIGPIPE is kept pending
  // for this thread alone and taken back after each failed write.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);

  std::string reason;
  LineReader lines;
  std::string writing;  // the line being written
  std::size_t written = 0;
  bool error_open = core->streams.error.valid();
  char chunk[65536];
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(core->mutex);
      if (core->stop_requested) {
        reason = "MCP session closed";
        break;
      }
      if (written == writing.size() && !core->outbox.empty()) {
        writing = std::move(core->outbox.front());
        core->outbox.pop_front();
        written = 0;
      }
    }
    const bool want_write = written < writing.size() && core->streams.input.valid();
    pollfd watched[4] = {{core->streams.output.get(), POLLIN, 0},
                         {core->wake.get(), POLLIN, 0},
                         {error_open ? core->streams.error.get() : -1, POLLIN, 0},
                         {want_write ? core->streams.input.get() : -1, POLLOUT, 0}};
    if (::poll(watched, 4, -1) < 0) {
      if (errno == EINTR) continue;
      reason = "MCP server connection failed: " + os_err(errno).message;
      break;
    }
    if ((watched[1].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] auto got = ::read(core->wake.get(), &count, sizeof count);
    }
    if (watched[2].revents != 0) {
      const ssize_t got = ::read(core->streams.error.get(), chunk, sizeof chunk);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) error_open = false;
    }
    if ((watched[3].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t wrote = ::write(core->streams.input.get(), writing.data() + written, writing.size() - written);
      if (wrote > 0) {
        written += static_cast<std::size_t>(wrote);
      } else if (wrote < 0 && errno != EAGAIN && errno != EINTR) {
        if (errno == EPIPE) {
          const timespec none{0, 0};
          sigtimedwait(&pipe_signal, nullptr, &none);
        }
        // The server no longer reads: what it still writes is read below until its output ends.
        core->streams.input.reset();
        writing.clear();
        written = 0;
      }
    }
    if (watched[0].revents != 0) {
      bool ended = false;
      bool too_long = false;
      for (;;) {
        const ssize_t got = ::read(core->streams.output.get(), chunk, sizeof chunk);
        if (got > 0) {
          // Each read is measured at once, so a message over the bound is never handed on whole.
          if (!lines.take(std::string_view(chunk, static_cast<std::size_t>(got)), core->events)) {
            too_long = true;
            break;
          }
          continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EINTR)) ended = true;
        if (got < 0 && errno == EINTR) continue;
        break;
      }
      if (too_long) {
        reason = "MCP server sent a message larger than 32 MiB";
        break;
      }
      if (ended) {
        reason = ended_reason(*core->child);
        break;
      }
    }
  }
  // Whoever waits for a reply hears at once; the process group is ended after that.
  core->events.closed(reason);
  end_server(*core);
  core->events.stopped();
}

class StdioTransport final : public McpTransport {
 public:
  explicit StdioTransport(StdioLaunch launch) : launch_(std::move(launch)) {}
  ~StdioTransport() override {
    stop();
    if (thread_.joinable()) thread_.detach();  // the thread owns what it still needs and ends the server
  }

  Status start(TransportEvents events) override {
    platform::ChildSpawnRequest request;
    request.argv.push_back(launch_.program.string());
    request.argv.insert(request.argv.end(), launch_.args.begin(), launch_.args.end());
    request.added_env = launch_.env;
    request.kept_env_names.emplace(kMcpInheritedEnvironment.begin(), kMcpInheritedEnvironment.end());
    request.working_dir = launch_.working_dir;
    request.pipe_input = true;
    request.contain_process_tree = true;
    if (launch_.jail) request.jail = launch_.jail->support();
    auto spawned = platform::ChildProcess::spawn(request);
    if (!spawned.ok()) return Err(spawned);
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) return os_err(errno);  // the child goes with `spawned`
    auto core = std::make_shared<StdioCore>();
    core->child = std::move(spawned->first);
    core->streams = std::move(spawned->second);
    core->wake = platform::UniqueFd(wake);
    core->events = std::move(events);
    core_ = core;
    thread_ = std::thread(io_loop, std::move(core));
    return {};
  }

  void send(std::string text, std::optional<std::int64_t> request_id) override {
    (void)request_id;  // a line that cannot be written fails its request when the connection ends
    if (!core_) return;
    text.push_back('\n');
    {
      std::lock_guard<std::mutex> lock(core_->mutex);
      if (core_->stop_requested) return;
      core_->outbox.push_back(std::move(text));
    }
    core_->signal_wake();
  }

  void stop() override {
    if (!core_) return;
    {
      std::lock_guard<std::mutex> lock(core_->mutex);
      core_->stop_requested = true;
    }
    core_->signal_wake();
  }

 private:
  StdioLaunch launch_;
  std::shared_ptr<StdioCore> core_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<McpTransport> make_stdio_transport(StdioLaunch launch) {
  return std::make_unique<StdioTransport>(std::move(launch));
}

}  // namespace quorvex::mcp
