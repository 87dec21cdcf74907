#pragma once
// What a research call (web research, codebase research) answers and what its receipt shows, as
// records, each with the one writer of its JSON.

#include <optional>
#include <string>
#include <vector>

#include "agent/core/tool_call.h"
#include "agent/core/tool_result.h"
#include "support/json.h"

namespace quorvex::tools {

// The result of one research call: the lookups it searched, its brief, or its error.
struct ResearchResult {
  std::string wire_kind;  // "research" (the web), "workspace_research" (the codebase)
  std::vector<std::string> queries;
  std::string content;  // empty: none
  std::optional<std::string> error;
  bool operator==(const ResearchResult&) const = default;
};

// The head of the result that answers `call`, then "queries", "query" (the first) when there is
// one, "content" when not empty, "error" when given.
ToolResult research_tool_result(const ToolCall& call, const ResearchResult& research);

// The observation of a finished research call's receipt.
struct ResearchObservation {
  std::string kind;  // "research.web", "research.codebase"
  std::vector<std::string> queries;
  std::string query;
  std::vector<Json> jobs;        // the job entries (tool_job_entries.h)
  std::optional<Json> progress;  // the done item of the call's progress, when it shows one
  bool operator==(const ResearchObservation&) const = default;
};

// {kind, queries, query, jobs, progress (when given), waitBudgetSeconds: 0, waitHint: ""}.
Json research_observation_json(ResearchObservation observation);

}  // namespace quorvex::tools
