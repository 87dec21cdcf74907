#pragma once
// The state of one tool round that every arm of the dispatcher reads: the turn's host and tool
// context, its cancellation and request metadata, and what the dispatcher looked up once at the
// start of the round (the chat's folder binding, the window's terminal target, the side-call
// context of the round). Lives from the start of the round to its end; arms take it by reference
// and never keep it.

#include <functional>
#include <optional>
#include <string>

#include "agent/core/agent_tool_host.h"
#include "lanes/chat_binding.h"
#include "records/turn_policy.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"
#include "agent/core/host_turn_request.h"
#include "agent/side_call_context/side_call_context.h"
#include "agent/core/terminal_target.h"
#include "agent/core/round/tool_receipt.h"
#include "agent/core/tool_turn_context.h"

namespace quorvex::tools {

// The chat's workspace search (ranked files from the index, for {"query", "queries"}) and multi-file
// read (for {"paths"}): each runs with the arguments and gives the text it answered, or its error.
struct WorkspaceToolRunner {
  std::function<runtime::Task<Result<std::string>>(Json arguments)> search;
  std::function<runtime::Task<Result<std::string>>(Json arguments)> read;
};

struct ToolRound {
  AgentToolHost& host;
  const ToolTurnContext& turn;
  const runtime::CancellationToken& cancel;  // the turn's token
  const TurnRequestMetadata& request_metadata;  // what the turn tells the window about itself
  records::ApprovalAsker edit_approvals = records::ApprovalAsker::kWindow;  // who approves edits of files
  records::ApprovalAsker questions = records::ApprovalAsker::kWindow;       // who answers the ask tool
  std::string window_label;                  // the turn's window; may be empty
  std::optional<lanes::ChatBinding> binding;       // none: the chat has no folder
  std::optional<TerminalTarget> terminal;   // none: no window, chat or terminal host
  SideCallContext side;                     // the round's side calls
  WorkspaceToolRunner workspace_tools;      // the chat's workspace search and read, for a codebase research
  // Before a call waits on the user, the turn keeps its round so far: `cards` are those of the arm's calls up
  // to the waiting one, that one last, as an app killed during the wait leaves them; none keeps nothing.
  std::function<runtime::Task<void>(std::vector<ToolReceipt> cards)> keep_before_wait;
};

}  // namespace quorvex::tools
