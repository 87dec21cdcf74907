#pragma once
// The receipt line of a web or codebase research result: the queries it researched and what it found.

#include <string>
#include <vector>

#include "agent/core/round_summary_item.h"
#include "agent/core/tool_result.h"
#include "records/description.h"

namespace quorvex::tools {

// What of a web or workspace research result its receipt shows. Read loosely: a member that is missing
// or of another JSON type reads as empty.
struct ResearchReceiptResult {
  std::vector<std::string> queries;  // "queries": the list's texts, trimmed, blank ones left out
  std::string query;                 // trimmed
  std::string content;               // trimmed
  std::string display_result;        // "displayResult", trimmed
  bool operator==(const ResearchReceiptResult&) const = default;
};
const records::RecordDescription<ResearchReceiptResult>& describe(records::Tag<ResearchReceiptResult>);

// The queries (else the query) with the content (else the displayed result) shown; NothingToReport
// when no query is named.
RoundSummaryItem research_receipt_line(const ResearchReceiptResult& result);

// The receipt lines of a research result: its research line, or NothingToReport when it failed.
std::vector<RoundSummaryItem> research_receipt_lines(const ToolResult& result, bool failed);

// The queries a research result ran (query_list): of its answer's record (the research's, or the one it
// was read in with), else of its members read as one (AnswerRecord).
std::vector<std::string> research_query_list(const ToolResult& result);

}  // namespace quorvex::tools
