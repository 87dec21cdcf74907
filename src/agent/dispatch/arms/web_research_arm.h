#pragma once
// The web research tool: the lookups searched, the best pages read and the findings summarised into one brief.
// Up to four lookups are searched on DuckDuckGo at once, their results kept to the call's domain rules, up
// to four result pages read, and the summary side call's brief (else the raw research digest) answered. The
// call runs under a token of its own, filed so the window can stop it alone; the summary's trace and usage
// join the round when the call ends.

#include <span>

#include "agent/core/round/tool_round.h"
#include "runtime/runtime.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"

namespace quorvex::dispatch {

runtime::Task<void> run_web_research(tools::ToolRound& round, const tools::ToolCall& call, tools::ToolRoundOutput& output);

}  // namespace quorvex::dispatch
