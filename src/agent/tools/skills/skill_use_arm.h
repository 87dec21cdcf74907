#pragma once
// The arm of `skill_use`: a skill loaded for the turn (a built-in skill, the workspace's own skill
// file or a project skill of the chat's folders). It reads files, so it runs on the blocking pool
// while the turn's task waits; each call ends as one result and one receipt (done, or error with the
// tool's text).

#include "agent/core/round/tool_round.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"
#include "runtime/runtime.h"

namespace quorvex::tools {

runtime::Task<void> run_skill_use(ToolRound& round, const ToolCall& call, ToolRoundOutput& output);

}  // namespace quorvex::tools
