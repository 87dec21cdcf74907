#pragma once
// Background tasks that start with the application.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::shell {
class App;
}  // namespace quorvex::shell

namespace quorvex::app {

// What the capture janitor runs: the sweep of the agent browser's capture folder (blocking: it runs
// on the blocking pool; the number of captures deleted, or why it failed), the wait until the next
// sweep (asked afresh after each sweep), and where its report lines go.
struct CaptureJanitorSteps {
  std::function<Result<std::uint32_t>()> sweep;
  std::function<std::chrono::milliseconds()> next_delay;
  std::function<void(const std::string&)> report;  // one line, without its "[browser] " tag
};

// The report of one sweep: "removed <n> expired capture(s) on startup" (or "at scheduled sweep"),
// "capture janitor startup sweep failed: <why>" (or "scheduled"); none for a sweep that deleted
// nothing.
std::optional<std::string> capture_sweep_report(bool at_startup, const Result<std::uint32_t>& swept);

// Sweeps at once, then again after each wait, for as long as the task runs; a failed sweep is only
// reported.
runtime::Task<void> run_capture_janitor(runtime::Runtime& runtime, CaptureJanitorSteps steps);

// Starts the janitor of the application's agent browser (none without one): expired captures are
// deleted at start and every day at 04:00 local time, each sweep that deleted or failed reported on
// standard error.
void start_capture_janitor(shell::App& app);

}  // namespace quorvex::app
