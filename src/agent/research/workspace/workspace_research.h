#pragma once
// A codebase research: one question about the chat's workspace answered with a short brief. The
// hunt side call proposes search keywords and paths; one workspace search runs the keywords and one
// multi-file read the paths; the brief side call answers from that evidence. Every stage after the
// first checks degrades: a failed hunt searches for the question itself, a failed workspace search or
// read adds nothing, and a failed or blank brief leaves the raw evidence as the answer. The codebase
// research tool and the orchestrator's preparation both run it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/core/round/tool_round.h"
#include "agent/research/side_call/research_side_call.h"
#include "records/description.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::tools {

inline constexpr std::string_view kCodebaseResearchNeedsQuestion = "research.codebase requires a question.";
inline constexpr std::size_t kMaxResearchQueries = 6;
inline constexpr std::size_t kMaxResearchPaths = 8;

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
// already cancelled at the start). The keywords are searched with `workspace.search`, the paths read
// with `workspace.read`.
runtime::Task<Result<CodebaseResearchOutcome>> run_codebase_research(std::string question, std::string folder_tree,
                                                                     const ResearchSideCalls& calls,
                                                                     WorkspaceToolRunner workspace);

}  // namespace quorvex::tools
