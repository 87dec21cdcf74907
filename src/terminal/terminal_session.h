#pragma once
// One terminal session: a shell command running as a child process group under a pseudo-terminal or with
// pipes, the bounded record of its output, its status, and the two report slots through which its runner
// publishes the first boundary and each completion.
//
// A session owns its threads (one or two output readers, and the runner of an agent session). They share
// the session's state, which lives as long as the last of them; the session object itself joins them when
// the last reference to it goes, after stopping a child that still runs. Nothing outlives the session.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "support/result.h"
#include "terminal/terminal_event.h"

namespace quorvex::terminal {

// The status texts a session carries.
inline constexpr std::string_view kStatusRunning = "running";
inline constexpr std::string_view kStatusCompleted = "completed";                // exit code 0
inline constexpr std::string_view kStatusFailed = "failed";                      // any other exit code
inline constexpr std::string_view kStatusStopped = "stopped";                    // stopped by a caller
inline constexpr std::string_view kStatusBlockedForInput = "blocked_for_input";  // quiet at a prompt
inline constexpr std::string_view kStatusReadyBackground = "ready_background";   // up and running on

// Live: running, ready_background or blocked_for_input. Every other status is settled.
bool is_live_status(std::string_view status);

// Who started a session: the agent's commands (the model's runs, the user's), or the app itself for its own
// work on the chat's files (a dependency repair, a check). The app's own sessions are never offered to the
// model.
enum class SessionOrigin { agent, app };

// What a caller asks of a session; an absent field takes the default that the command's intent gives.
struct TerminalLaunchOptions {
  std::optional<std::uint64_t> timeout_ms;    // the runner's wait before a long-running command counts as up
  std::optional<std::string> chat_id;         // the chat that owns the session
  std::optional<bool> stdin_open;             // input stays open (pseudo-terminal only)
  std::optional<bool> long_running;           // the command is expected to keep running
  std::optional<bool> use_pty;                // run under a pseudo-terminal rather than with pipes
  std::optional<bool> auto_confirm_on_block;  // kept for callers; a blocked prompt is always reported
  // What the command's files may be (session_jail.h); absent: contained, not confined.
  std::optional<platform::FileConfinement> confinement;
  // The folders whose AI file policy the confinement was made from: a change of one of them stops the
  // session (TerminalHost::stop_sessions_bound_to).
  std::vector<std::filesystem::path> bound_folders;
  // PATH as the application read it, where the command looks programs up; absent: the inherited one.
  std::optional<std::string> search_path;
  SessionOrigin origin = SessionOrigin::agent;
};

// The four mode flags a session runs with, decided at its start.
struct SessionModes {
  bool long_running = false;
  bool use_pty = false;
  bool stdin_open = false;  // reported as stdinPolicy "open", else "closed"
  bool auto_confirm_on_block = false;
};

// Called on the runner thread with (session id, boundary report).
using SessionCallback = std::function<void(const std::string& session_id, const BoundaryReport& report)>;

// One report published by the runner, and the waiters for it. Closed for good when the session's runner
// ends without a further report or the session goes, which wakes every waiter.
class ReportSlot {
 public:
  void store(BoundaryReport report);
  void clear();
  void close();
  std::optional<BoundaryReport> value() const;
  // The report, taken out in one step (the slot is then empty), so a waiter that takes it waits for the
  // next one and a report stored meanwhile is never lost.
  std::optional<BoundaryReport> take();
  bool closed() const;
  // The report once one is stored; nothing when the slot closes empty or the deadline passes first.
  std::optional<BoundaryReport> wait_until(std::chrono::steady_clock::time_point deadline) const;
  // True once the slot is closed; false when the deadline passes first.
  bool wait_closed_until(std::chrono::steady_clock::time_point deadline) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::optional<BoundaryReport> report_;
  bool closed_ = false;
};

// The bounds of a session's kept output: the first `head_bytes` and the last `tail_bytes`, with a marker of
// what was dropped between them.
struct OutputLimits {
  std::size_t head_bytes = 64 * 1024;
  std::size_t tail_bytes = 512 * 1024;
};

namespace detail {
struct SessionCore;
}

class TerminalSession {
 public:
  explicit TerminalSession(std::shared_ptr<detail::SessionCore> core);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  const std::string& id() const;
  const std::string& command() const;  // the command line as run
  const std::filesystem::path& cwd() const;
  const std::optional<std::string>& chat_id() const;  // trimmed; absent when none was given
  SessionOrigin origin() const;
  std::optional<std::uint32_t> pid() const;
  const SessionModes& modes() const;

  std::string status() const;
  std::optional<int> exit_code() const;
  // The time since the last output arrived (since the start when none has).
  std::chrono::milliseconds since_last_output() const;
  // The kept output: head, the dropped marker when anything was dropped, and tail.
  std::string output_text() const;
  // The total number of output bytes received, kept or not.
  std::uint64_t output_bytes_received() const;

  // Turns the exit of the child into "completed" or "failed" (replacing any status) once it has ended and
  // its output has been read to the end; the error text of a failed wait.
  Status refresh_exit_status();

  ReportSlot& boundary_slot();
  ReportSlot& completion_slot();

  // Used by the session's launch: starts a reader on each stream, and the runner (or, with `with_runner`
  // false, a thread that only reaps the child). A thread that cannot be made fails the start with the reason.
  Status start_threads(std::vector<platform::UniqueFd> streams, bool with_runner,
                       std::optional<std::chrono::milliseconds> runner_timeout, SessionCallback on_boundary,
                       SessionCallback on_completion);

  detail::SessionCore& core() const { return *core_; }

 private:
  void join_threads();

  std::shared_ptr<detail::SessionCore> core_;
  std::vector<std::thread> threads_;
};

}  // namespace quorvex::terminal
