#include "agent/tools/analysis/analysis_report.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "agent/core/round/tool_receipts.h"
#include "agent/tools/analysis/analysis_result.h"
#include "agent/job_entries/tool_job_entries.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::tools {
AnalysisReport read_analysis_report(const glimmerod::GlimmerodAnalysisResult& result) {
  AnalysisReport report;
  report.overview_path = result.overview_path;
  report.index_path = result.index_path;
  report.file_count = result.file_count <= static_cast<std::uint64_t>(INT64_MAX)
                          ? static_cast<std::int64_t>(result.file_count)
                          : 0;
  report.content = trim_white_space(result.overview_content).empty() ? result.summary : result.overview_content;
  return report;
}

void push_analysis_failure(const ToolCall& call, const std::string& message, ToolRoundOutput& output) {
  push_tool_error_receipt(output, call, build_analysis_result(call, "", "", 0, "", message), message);
}

void push_analysis_report(const ToolCall& call, const AnalysisReport& report, ToolRoundOutput& output) {
  Json jobs = Json::array();
  if (!report.overview_path.empty()) {
    jobs.push_back(records::to_json_value(
        tool_job_entry(call.id + ":0", report.overview_path, "completed", report.content, std::nullopt)));
  }
  const Json details{{"kind", "glimmerod_analyze"},
                     {"overviewPath", report.overview_path},
                     {"indexPath", report.index_path},
                     {"fileCount", report.file_count},
                     {"jobs", std::move(jobs)},
                     {"waitBudgetSeconds", 0},
                     {"waitHint", ""}};
  const std::vector<std::string> no_queries;
  const std::string label = tool_progress_label(ToolKind::Analysis, no_queries, 0);
  push_tool_done_receipt(output, call,
                         build_analysis_result(call, report.overview_path, report.index_path, report.file_count,
                                               report.content),
                         report.content, details, label);
  // The receipt's metadata carries the same details beside the runtime marks.
  Json& metadata = output.receipts.back().metadata;
  for (const auto& [key, value] : details.items()) metadata[key] = value;
}

}  // namespace quorvex::tools
