#pragma once
// The receipt line of an analysis result: the overview it wrote, the files it covered and what it found.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "agent/core/round_summary_item.h"
#include "agent/core/tool_result.h"
#include "records/description.h"

namespace quorvex::tools {

// What of an analysis result its receipt shows. Read loosely: a member that is missing or of another JSON
// type reads as empty.
struct AnalysisReceiptResult {
  std::string overview_path;               // "overviewPath", trimmed
  std::string path;                        // trimmed
  std::optional<std::uint64_t> file_count;  // "fileCount" when a non-negative integer
  std::string content;                     // trimmed
  std::string display_result;              // "displayResult", trimmed
};
const records::RecordDescription<AnalysisReceiptResult>& describe(records::Tag<AnalysisReceiptResult>);

// The overview path (else the path, else "_glimmerod_blueprints/OVERVIEW.md"), the file count, and the
// content (else the displayed result) shown.
RoundSummaryItem analysis_receipt_line(const AnalysisReceiptResult& result);

// The receipt lines of an analysis result: its line, or NothingToReport when it failed.
std::vector<RoundSummaryItem> analysis_receipt_lines(const ToolResult& result, bool failed);

}  // namespace quorvex::tools
