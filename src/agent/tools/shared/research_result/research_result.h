#pragma once
// What a research call (web research, codebase research) answers and what its receipt shows, as
// records, each with the one writer of its JSON.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "agent/core/tool_call.h"
#include "agent/core/tool_result.h"
#include "agent/job_entries/tool_job_entries.h"
#include "agent/tools/shared/lists/json_entry_lists.h"
#include "records/description.h"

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
// one, "content" when not empty, "error" when given. Its answer is what its receipt reads of it
// (ResearchReceiptResult), the same as read from those members.
ToolResult research_tool_result(const ToolCall& call, const ResearchResult& research);

// The observation of a finished research call's receipt. Its description writes {kind, queries, query,
// jobs, progress (when given), waitBudgetSeconds: 0, waitHint: ""} (records::to_json_value).
struct ResearchObservation {
  std::string kind;  // "research.web", "research.codebase"
  std::vector<std::string> queries;
  std::string query;
  std::vector<ToolJobEntry> jobs;
  std::optional<std::vector<FaceQuestionProgress>> progress;  // the done items, when the call shows them
  std::uint64_t wait_budget_seconds = 0;
  std::string wait_hint;
  bool operator==(const ResearchObservation&) const = default;
};
const records::RecordDescription<ResearchObservation>& describe(records::Tag<ResearchObservation>);

// A done item per query: {query, status "done"}.
std::vector<FaceQuestionProgress> research_done_progress(const std::vector<std::string>& queries);

}  // namespace quorvex::tools
