#include "agent/tools/browser/browser_arm.h"

#include <string>
#include <utility>
#include <vector>

#include "agent/chat_terminal/confinement/terminal_confinement.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/tools/browser/browser_tool_call.h"
#include "browser/agent_browser.h"
#include "records/record_json.h"
#include "workspace/ai_file_policy.h"

namespace quorvex::tools {

namespace {

constexpr const char* kNoAgentBrowser = "The agent browser is not available.";

// The files the chat's pages may open: those of its bound folders, less what the AI file policy of
// each hides, read as the terminal's confinement reads them; a folder whose policy could not be
// read opens nothing (it hides everything). A chat bound to no folder opens none. Blocking.
browser::FilePageAccess chat_file_page_access(const ToolRound& round) {
  browser::FilePageAccess access;
  if (!round.binding) return access;
  workspace::AiFilePolicyMemory* policies = round.host.policies.get();
  const platform::FileConfinement files = chat_terminal_confinement(*round.binding, round.host.paths, policies);
  access.hidden = files.hidden;
  std::vector<const records::BoundFolder*> bound{&round.binding->main};
  for (const records::BoundFolder& attached : round.binding->attached) bound.push_back(&attached);
  for (const records::BoundFolder* folder : bound) {
    if (folder->folder.empty()) continue;
    if (workspace::load_ai_file_policy(round.host.paths, folder->folder, policies).hides_everything) continue;
    access.folders.emplace_back(folder->folder);
  }
  return access;
}

}  // namespace

runtime::Task<void> execute_browser_action(ToolRound& round, const ToolCall& call, ToolRoundOutput& output) {
  browser::BrowserActionRequest request = browser_action_request(call, round.turn.thread_id);
  const std::string action = request.action;
  browser::BrowserActionOutcome outcome;
  if (round.host.browser) {
    auto read_access = [&round] { return chat_file_page_access(round); };
    request.file_access = co_await round.host.runtime.run_blocking_to_end(std::move(read_access));
    // Named before it is awaited: GCC 12 destroys temporaries inside co_await twice.
    auto acting = browser::browser_tool_dispatch(*round.host.browser, std::move(request), round.cancel);
    outcome = co_await std::move(acting);
  } else {
    outcome.action = action;
    outcome.summary = kNoAgentBrowser;
    outcome.error = kNoAgentBrowser;
  }
  BrowserToolAnswer answer = browser_tool_answer(call, action, outcome);
  if (answer.ok) {
    push_tool_done_receipt(output, call, std::move(answer.result), std::move(answer.content),
                           records::to_json_value(*answer.observation));
  } else {
    push_tool_error_receipt(output, call, std::move(answer.result), answer.error);
    if (outcome.refused) mark_policy_refusal(output.receipts.back());
  }
}

}  // namespace quorvex::tools
