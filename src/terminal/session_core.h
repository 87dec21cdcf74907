#pragma once
// The state one terminal session shares between its owner, its runner thread and its output readers. Each
// group of fields sits under its own lock; where two are held at once the order is `state_mutex` before
// `output_mutex` and before `input_mutex`. The readers take only `output_mutex`.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "terminal/command_intent.h"
#include "terminal/jail_refusal_notes.h"
#include "terminal/output_buffer.h"
#include "terminal/output_scan.h"
#include "terminal/terminal_event.h"
#include "terminal/terminal_session.h"

namespace quorvex::terminal::detail {

using Clock = std::chrono::steady_clock;

struct SessionCore {
  SessionCore(OutputLimits limits, bool scan_diagnostics) : output(limits), scan(scan_diagnostics) {}

  // Fixed at the start.
  std::string id;
  std::string command;
  std::filesystem::path cwd;
  std::optional<std::string> chat_id;
  SessionOrigin origin = SessionOrigin::agent;
  std::vector<std::filesystem::path> bound_folders;  // as the launch options gave them, made canonical
  std::vector<std::filesystem::path> kept_absent;    // platform::FileConfinement::kept_absent
  std::optional<JailKeptPaths> jail_kept;            // what the kernel keeps, to name in its refusals
  std::optional<std::uint32_t> pid;
  SessionModes modes;
  TerminalIntent intent = TerminalIntent::terminal_command;
  Clock::time_point started_at = Clock::now();
  std::unique_ptr<platform::ChildProcess> child;
  bool has_runner = false;  // agent sessions; a wrapper session's child is only reaped

  // The status and what the checks decided.
  mutable std::mutex state_mutex;
  std::string status = std::string(kStatusRunning);
  std::optional<int> exit_code;
  std::string run_app_build_status;
  std::vector<ParseErrorRecord> run_app_build_errors;
  std::optional<Clock::time_point> url_first_seen_at;
  std::optional<Clock::time_point> last_input_at;
  std::optional<Clock::time_point> settled_at;  // when a settled status was first seen (expiry)

  // The output and its readers.
  mutable std::mutex output_mutex;
  std::condition_variable readers_done;
  OutputBuffer output;
  OutputScan scan;
  Clock::time_point last_output_at = Clock::now();
  std::uint64_t read_cursor = 0;
  int open_readers = 0;

  // The child's input (pseudo-terminal sessions with input open).
  std::mutex input_mutex;
  platform::UniqueFd input;

  ReportSlot boundary_slot;
  ReportSlot completion_slot;

  // Signalled when the session goes: wakes the readers and ends the runner.
  std::optional<platform::WakeSignal> wake;
  std::atomic<bool> closing = false;
  bool child_ended_seen = false;  // the runner's own: the child's exit descriptor turned readable
};

}  // namespace quorvex::terminal::detail
