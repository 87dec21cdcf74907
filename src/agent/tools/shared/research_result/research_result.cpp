#include "agent/tools/shared/research_result/research_result.h"
#include "agent/core/result_outcome.h"

#include <utility>

#include "agent/tools/shared/research_result/research_receipt_lines.h"
#include "support/text.h"

namespace quorvex::tools {

ToolResult research_tool_result(const ToolCall& call, const ResearchResult& research) {
  ToolResult result = tool_result_head(call, research.wire_kind);
  result.body.emplace("queries", research.queries);
  if (!research.queries.empty()) result.body.emplace("query", research.queries.front());
  if (!research.content.empty()) result.body.emplace("content", research.content);
  if (research.error) result.body.emplace("error", *research.error);
  ResearchReceiptResult shown;
  shown.queries = collect_nonempty_trimmed(research.queries);
  if (!research.queries.empty()) shown.query = trimmed(research.queries.front());
  shown.content = trimmed(research.content);
  result.answer = make_tool_answer(
      std::move(shown),
      ResultOutcome{.error = trimmed(research.error.value_or(std::string())), .content = trimmed(research.content)});
  return result;
}

const records::RecordDescription<ResearchObservation>& describe(records::Tag<ResearchObservation>) {
  using R = ResearchObservation;
  static const auto description = records::RecordDescription<R>("ResearchObservation")
                                      .required("kind", &R::kind)
                                      .required("queries", &R::queries)
                                      .required("query", &R::query)
                                      .required("jobs", &R::jobs)
                                      .optional("progress", &R::progress)
                                      .omit_when_absent()
                                      .required("waitBudgetSeconds", &R::wait_budget_seconds)
                                      .required("waitHint", &R::wait_hint);
  return description;
}

std::vector<FaceQuestionProgress> research_done_progress(const std::vector<std::string>& queries) {
  std::vector<FaceQuestionProgress> items;
  items.reserve(queries.size());
  for (const std::string& query : queries) items.push_back(FaceQuestionProgress{query, "done"});
  return items;
}

}  // namespace quorvex::tools
