#include "agent/research/workspace/workspace_research.h"

#include <utility>

#include "agent/research/workspace/workspace_research_side_calls.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

// The non-blank entries (kept as written), at most `limit`.
std::vector<std::string> non_blank(std::vector<std::string> entries, std::size_t limit) {
  std::vector<std::string> kept;
  for (std::string& entry : entries) {
    if (kept.size() == limit) break;
    if (!trim_white_space(entry).empty()) kept.push_back(std::move(entry));
  }
  return kept;
}

}  // namespace

const records::RecordDescription<ResearchSearchArguments>& describe(records::Tag<ResearchSearchArguments>) {
  using R = ResearchSearchArguments;
  static const auto description = records::RecordDescription<R>("ResearchSearchArguments")
                                      .optional("query", &R::query)
                                      .omit_when_absent()
                                      .optional("queries", &R::queries)
                                      .omit_when_absent();
  return description;
}

Json research_search_arguments(const std::vector<std::string>& queries) {
  ResearchSearchArguments arguments;
  if (!queries.empty()) arguments.query = queries.front();
  if (queries.size() >= 2) arguments.queries = queries;
  return records::to_json_value(arguments);
}

runtime::Task<Result<CodebaseResearchOutcome>> run_codebase_research(std::string question, std::string folder_tree,
                                                                     const ResearchSideCalls& calls,
                                                                     WorkspaceToolRunner workspace) {
  question = trimmed(question);
  if (question.empty()) co_return Err(std::string(kCodebaseResearchNeedsQuestion));
  if (calls.cancel.is_cancelled()) co_return Err(std::string(kResearchCancelled));

  auto hunting = hunt_workspace_research(std::move(folder_tree), question, calls);
  Result<records::HuntReply> hunt = co_await std::move(hunting);
  std::vector<std::string> queries;
  std::vector<std::string> paths;
  if (hunt.ok()) {
    queries = non_blank(std::move(hunt->queries), kMaxResearchQueries);
    paths = non_blank(std::move(hunt->paths), kMaxResearchPaths);
  }
  if (queries.empty()) queries = {question};

  std::string evidence;
  auto searching = workspace.search(research_search_arguments(queries));
  if (Result<std::string> matches = co_await std::move(searching); matches.ok()) {
    evidence += "# BEST MATCHES\n\n" + *matches + "\n\n";
  }
  if (!paths.empty()) {
    auto reading = workspace.read(Json{{"paths", paths}});
    if (Result<std::string> bodies = co_await std::move(reading); bodies.ok()) {
      evidence += "# FILE BODIES\n\n" + *bodies + "\n";
    }
  }

  auto briefing = brief_workspace_research(question, evidence, calls);
  Result<std::string> brief = co_await std::move(briefing);
  std::string content;
  if (brief.ok() && !trim_white_space(*brief).empty()) {
    content = std::move(*brief);
  } else if (!trim_white_space(evidence).empty()) {
    content = std::move(evidence);
  } else {
    content = "No workspace evidence found for: " + question;
  }
  co_return CodebaseResearchOutcome{std::move(queries), std::move(content)};
}

}  // namespace quorvex::tools
