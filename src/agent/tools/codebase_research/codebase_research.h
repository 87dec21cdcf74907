#pragma once
// A codebase research: one question about the chat's workspace answered with a short brief. The
// hunt side call proposes search keywords and paths; one workspace search runs the keywords and one
// multi-file read the paths; the brief side call answers from that evidence. Every stage after the
// first checks degrades: a failed hunt searches for the question itself, a failed workspace tool
// adds nothing, and a failed or blank brief leaves the raw evidence as the answer.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/tools/shared/research_side_call/research_side_call.h"
#include "records/description.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"
#include "agent/core/round/tool_round.h"
#include "agent/core/tool_call.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {

inline constexpr std::string_view kCodebaseResearchNeedsQuestion = "research.codebase requires a question.";
inline constexpr std::size_t kMaxResearchQueries = 6;
inline constexpr std::size_t kMaxResearchPaths = 8;

// The head with wireKind "workspace_research", "queries", then "query" (the first) when there is
// one, "content" when not empty, "error" when given.
ToolResult codebase_research_tool_result(const tools::ToolCall& call, const std::vector<std::string>& queries,
                                         std::string_view content, const std::optional<std::string>& error);

// The arguments of the research's workspace search: {"query": the first}, and "queries" (all of
// them) when there are two or more.
struct ResearchSearchArguments {
  std::optional<std::string> query;
  std::optional<std::vector<std::string>> queries;
};
const records::RecordDescription<ResearchSearchArguments>& describe(records::Tag<ResearchSearchArguments>);
Json research_search_arguments(const std::vector<std::string>& queries);


struct CodebaseResearchOutcome {
  std::vector<std::string> queries;  // the keywords searched (one to six)
  std::string content;               // the answer
};

// Fails only with kCodebaseResearchNeedsQuestion (blank question) and kResearchCancelled (the token
// already cancelled at the start).
runtime::Task<Result<CodebaseResearchOutcome>> run_codebase_research(std::string question, std::string folder_tree,
                                                                     const ResearchSideCalls& calls,
                                                                     WorkspaceToolRunner run_tool);

}  // namespace quorvex::tools
