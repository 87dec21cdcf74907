#pragma once
// The codebase research tool: a question about the chat's workspace answered by research side calls over the index and
// the files. The hunt side call picks search keywords and paths, the workspace query and read run through the
// dispatcher's workspace tools, and the brief side call answers from what they found (else the raw evidence is the
// answer). The call runs under a token of its own, filed so the window can stop it alone; the side calls' traces and
// usage join the round when the call ends.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/core/round/tool_round.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"
#include "agent/core/tool_result.h"
#include "agent/research/workspace/workspace_research.h"
#include "runtime/runtime.h"

namespace quorvex::tools {

// The head with wireKind "workspace_research", "queries", then "query" (the first) when there is
// one, "content" when not empty, "error" when given.
ToolResult codebase_research_tool_result(const tools::ToolCall& call, const std::vector<std::string>& queries,
                                         std::string_view content, const std::optional<std::string>& error);

// `workspace` runs the chat's workspace search and read (on the blocking pool).
runtime::Task<void> run_codebase_research_call(ToolRound& round, const ToolCall& call, ToolRoundOutput& output,
                                               WorkspaceToolRunner workspace);

}  // namespace quorvex::tools
