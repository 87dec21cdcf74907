#pragma once
// The house tools: a skill loaded for the turn (`skill_use`: a built-in skill, the workspace's own
// skill file or a project skill of the chat's folders), and the user's snippets stashed or searched
// (`user_snippets_stash`, `user_snippets_search`) in the snippet library of the app's snippets
// folder. Both do file and database work, so they run on the blocking pool while the turn's task
// waits; each call ends as one result and one receipt (done, or error with the tool's text). A
// snippet library found damaged and set aside on the way is announced to every window.

#include "agent/core/round/tool_round.h"
#include "runtime/runtime.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"

namespace quorvex::dispatch {

runtime::Task<void> run_skill_use(tools::ToolRound& round, const tools::ToolCall& call, tools::ToolRoundOutput& output);
runtime::Task<void> run_snippets(tools::ToolRound& round, const tools::ToolCall& call, tools::ToolRoundOutput& output);

}  // namespace quorvex::dispatch
