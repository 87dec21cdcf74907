#include "agent/tools/shared/research_result/research_receipt_lines.h"

#include "agent/core/arguments/tool_argument_readers.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/core/fired_tool_call.h"
#include "agent/core/read_in_answer.h"
#include "agent/tools/shared/lists/text_list_field.h"
#include "support/text.h"

namespace quorvex::tools {

const records::RecordDescription<ResearchReceiptResult>& describe(records::Tag<ResearchReceiptResult>) {
  using R = ResearchReceiptResult;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("ResearchReceiptResult")
          .field("queries", &R::queries, Presence::kDefaulted, read_trimmed_text_list)
          .field("query", &R::query, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("content", &R::content, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("displayResult", &R::display_result, Presence::kDefaulted, read_trimmed_text_or_empty);
  return description;
}

RoundSummaryItem research_receipt_line(const ResearchReceiptResult& result) {
  summary::Researched line;
  line.queries = result.queries;
  if (line.queries.empty()) {
    if (result.query.empty()) return summary::NothingToReport{};
    line.queries.push_back(result.query);
  }
  line.detail = result.content.empty() ? result.display_result : result.content;
  line.detail_level = kToolResultDetailLevel;
  return line;
}

std::vector<RoundSummaryItem> research_receipt_lines(const ToolResult& result, bool failed) {
  if (failed) return {summary::NothingToReport{}};
  return {research_receipt_line(*AnswerRecord<ResearchReceiptResult>(result))};
}

std::vector<std::string> research_query_list(const ToolResult& result) {
  const AnswerRecord<ResearchReceiptResult> research(result);
  return query_list(research->queries, research->query);
}

}  // namespace quorvex::tools
