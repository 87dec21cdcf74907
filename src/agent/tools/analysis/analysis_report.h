#pragma once
// What the analysis tool (`glimmerod_analyze`) makes of a finished analysis's result record: the
// report it reads from it, and the call's result and receipt, done with the report or an error
// with the failure's text.

#include <cstdint>
#include <string>

#include "glimmerod/deposit_result.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"

namespace quorvex::tools {

// What the analysis left, read from its result record.
struct AnalysisReport {
  std::string overview_path;
  std::string index_path;
  std::int64_t file_count = 0;
  std::string content;
};

// The overview and index paths, the count of per-file reports (0 beyond the signed 64-bit range) and the
// overview's text (else the summary's, when the overview is blank).
AnalysisReport read_analysis_report(const glimmerod::GlimmerodAnalysisResult& result);

// The call's analysis result with `error` and an error receipt with the same text.
void push_analysis_failure(const ToolCall& call, const std::string& message, ToolRoundOutput& output);

// The done result and receipt: the overview and index, the count of reports and one job for the
// overview; the receipt's metadata carries the same details.
void push_analysis_report(const ToolCall& call, const AnalysisReport& report, ToolRoundOutput& output);

}  // namespace quorvex::tools
