#include "app/background_tasks.h"

#include <memory>
#include <utility>

#include "browser/agent_browser.h"
#include "browser/captures/capture_sweep.h"
#include "browser/launch/agent_browser_process.h"
#include "runtime/timer.h"
#include "shell/app.h"
#include "support/diag.h"

namespace quorvex::app {

std::optional<std::string> capture_sweep_report(bool at_startup, const Result<std::uint32_t>& swept) {
  if (!swept.ok()) {
    return std::string("capture janitor ") + (at_startup ? "startup" : "scheduled") +
           " sweep failed: " + swept.error();
  }
  if (*swept == 0) return std::nullopt;
  return "removed " + std::to_string(*swept) + " expired capture(s) " +
         (at_startup ? "on startup" : "at scheduled sweep");
}

runtime::Task<void> run_capture_janitor(runtime::Runtime& runtime, CaptureJanitorSteps steps) {
  for (bool at_startup = true;; at_startup = false) {
    auto sweeping = runtime.run_blocking(steps.sweep);
    const Result<std::uint32_t> swept = co_await std::move(sweeping);
    if (auto line = capture_sweep_report(at_startup, swept)) steps.report(*line);
    co_await runtime::sleep_for(steps.next_delay());
  }
}

void start_capture_janitor(shell::App& app) {
  std::shared_ptr<browser::AgentBrowser> agent_browser = app.state().try_get<browser::AgentBrowser>();
  if (!agent_browser) return;
  CaptureJanitorSteps steps;
  steps.sweep = [agent_browser] { return browser::sweep_browser_captures(agent_browser->process()); };
  steps.next_delay = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        browser::next_capture_sweep_delay(std::chrono::system_clock::now()));
  };
  steps.report = [](const std::string& line) { diag::line(diag::kBrowser, line); };
  runtime::Runtime& runtime = app.runtime();
  runtime.spawn([&runtime, steps = std::move(steps)]() mutable { return run_capture_janitor(runtime, std::move(steps)); });
}

}  // namespace quorvex::app
