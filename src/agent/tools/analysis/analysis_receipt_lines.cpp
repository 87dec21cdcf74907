#include "agent/tools/analysis/analysis_receipt_lines.h"

#include <string_view>

#include "agent/core/read_in_answer.h"
#include "agent/core/arguments/tool_argument_readers.h"
#include "agent/core/arguments/tool_input.h"

namespace quorvex::tools {
namespace {

constexpr std::string_view kDefaultOverviewPath = "_glimmerod_blueprints/OVERVIEW.md";

// An integer that is not negative; anything else reads as none.
records::ReadStatus read_count_or_none(records::Deserializer& from, std::optional<std::uint64_t>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out.reset();
  if (value.is_number_integer() && (value.is_number_unsigned() || value.get<std::int64_t>() >= 0)) {
    out = value.get<std::uint64_t>();
  }
  return {};
}

}  // namespace

const records::RecordDescription<AnalysisReceiptResult>& describe(records::Tag<AnalysisReceiptResult>) {
  using R = AnalysisReceiptResult;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("AnalysisReceiptResult")
          .field("overviewPath", &R::overview_path, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("path", &R::path, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("fileCount", &R::file_count, Presence::kDefaulted, read_count_or_none)
          .field("content", &R::content, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("displayResult", &R::display_result, Presence::kDefaulted, read_trimmed_text_or_empty);
  return description;
}

RoundSummaryItem analysis_receipt_line(const AnalysisReceiptResult& result) {
  summary::AnalysisSummary line;
  line.summary = result.overview_path;
  if (line.summary.empty()) line.summary = result.path;
  if (line.summary.empty()) line.summary = std::string(kDefaultOverviewPath);
  line.file_count = result.file_count;
  line.detail = result.content.empty() ? result.display_result : result.content;
  line.detail_level = kToolResultDetailLevel;
  return line;
}

std::vector<RoundSummaryItem> analysis_receipt_lines(const ToolResult& result, bool failed) {
  if (failed) return {summary::NothingToReport{}};
  return {analysis_receipt_line(*AnswerRecord<AnalysisReceiptResult>(result))};
}

}  // namespace quorvex::tools
