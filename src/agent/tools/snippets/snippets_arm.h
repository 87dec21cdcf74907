#pragma once
// The arm of the snippet tools: the user's snippets stashed or searched (`user_snippets_stash`,
// `user_snippets_search`) in the snippet library of the app's snippets folder. It does database work,
// so it runs on the blocking pool while the turn's task waits; each call ends as one result and one
// receipt (done, or error with the tool's text). A snippet library found damaged and set aside on the
// way is announced to every window.

#include "agent/core/round/tool_round.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"
#include "runtime/runtime.h"

namespace quorvex::tools {

runtime::Task<void> run_snippets(ToolRound& round, const ToolCall& call, ToolRoundOutput& output);

}  // namespace quorvex::tools
