#pragma once
// The web research tool: the lookups searched, the best pages read and the findings summarised into one brief.
// Up to four lookups are searched on DuckDuckGo at once, their results kept to the call's domain rules, up
// to four result pages read, and the summary side call's brief (else the raw research digest) answered. The
// call runs under a token of its own, filed so the window can stop it alone; the summary's trace and usage
// join the round when the call ends.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "agent/core/round/tool_round.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"
#include "agent/core/tool_result.h"
#include "agent/job_entries/tool_job_entries.h"
#include "runtime/runtime.h"
#include "support/json.h"

namespace quorvex::tools {

// The head with wireKind "research", "queries", then "query" (the first lookup) when there is
// one, "content" when given and not empty, "error" when given.
ToolResult build_web_research_tool_result(const ToolCall& call, const std::vector<std::string>& lookups,
                                          const std::optional<std::string>& content,
                                          const std::optional<std::string>& error);

// {"jobs", "kind": "research.web", "progress" (one done entry per lookup), "queries", "query" (the
// first lookup, "" without one), "waitBudgetSeconds": 0, "waitHint": ""}.
Json build_web_research_observation(const std::vector<std::string>& lookups, std::vector<ToolJobEntry> jobs);

runtime::Task<void> run_web_research(ToolRound& round, const ToolCall& call, ToolRoundOutput& output);

}  // namespace quorvex::tools
