#pragma once
// The render half of the automatic verification: the project's preview is served (by a dev server
// the turn already runs, or by its preview command started for the check and stopped after it), its
// address opened in a new tab of the agent browser, and the check fails when the page reports
// console errors or uncaught exceptions while it loads and settles.
//
// The new tab's connection opens with its Page domain enabled, so the load wait ends as soon as the
// page has loaded instead of running out its whole budget.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "agent/chat_terminal/runs/terminal_runner.h"
#include "agent/core/agent_tool_host.h"
#include "agent/core/host_turn_events.h"
#include "agent/core/tool_result.h"
#include "agent/side_calls/project_check_detection.h"
#include "agent/side_calls/render_check_receipt.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"

namespace quorvex::gates {

inline constexpr std::uint64_t kPreviewRunTimeoutMs = 90000;
inline constexpr std::chrono::milliseconds kRenderCheckTimeout{25000};

// One render check of the address: the verdict, or none when `cancel` stopped it.
runtime::Task<std::optional<RenderVerdict>> check_page_render(std::shared_ptr<browser::AgentBrowser> agent_browser,
                                                              std::string address,
                                                              std::optional<std::filesystem::path> home,
                                                              runtime::CancellationToken cancel);

// What the render half is run with.
struct RenderCheckRun {
  std::string thread_id;
  std::filesystem::path root;
  std::vector<std::string> changed;   // the turn's changed paths
  std::vector<tools::ToolResult> round_results;  // every tool result of the turn
  tools::TerminalTarget terminal;     // where the preview command runs
  const tools::HostTurnWindows* notes = nullptr;
  runtime::CancellationToken cancel;
};

// The render receipt of the project's preview; none when the project has no preview or the turn was
// stopped.
runtime::Task<std::optional<RenderCheckReceipt>> run_render_verification(const tools::AgentToolHost& host,
                                                                         RenderCheckRun run);

}  // namespace quorvex::gates
