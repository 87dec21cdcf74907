#include "agent/tools/analysis/analysis_result.h"

#include <string>
#include <utility>

#include "agent/core/result_outcome.h"
#include "agent/tools/analysis/analysis_receipt_lines.h"
#include "records/description.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

// The body of an analysis call; each member only when it says something.
struct AnalysisBody {
  std::optional<std::string> overview_path;
  std::optional<std::string> index_path;
  std::optional<std::int64_t> file_count;
  std::optional<std::string> content;
  std::optional<std::string> error;
};

const records::RecordDescription<AnalysisBody>& describe(records::Tag<AnalysisBody>) {
  using R = AnalysisBody;
  static const auto description = records::RecordDescription<R>("AnalysisBody")
                                      .optional("overviewPath", &R::overview_path)
                                      .omit_when_absent()
                                      .optional("indexPath", &R::index_path)
                                      .omit_when_absent()
                                      .optional("fileCount", &R::file_count)
                                      .omit_when_absent()
                                      .optional("content", &R::content)
                                      .omit_when_absent()
                                      .optional("error", &R::error)
                                      .omit_when_absent();
  return description;
}

std::optional<std::string> text_unless_empty(std::string_view text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace

ToolResult build_analysis_result(const ToolCall& call, std::string_view overview_path, std::string_view index_path,
                                 std::int64_t file_count, std::string_view content,
                                 std::optional<std::string_view> error) {
  ToolResult result = tool_result_head(call, "rerireda");
  AnalysisBody body;
  body.overview_path = text_unless_empty(overview_path);
  body.index_path = text_unless_empty(index_path);
  if (file_count > 0) body.file_count = file_count;
  body.content = text_unless_empty(content);
  if (error) body.error = std::string(*error);
  result.body = records::to_json_value(body);
  AnalysisReceiptResult shown;
  shown.overview_path = trimmed(overview_path);
  if (body.file_count) shown.file_count = static_cast<std::uint64_t>(*body.file_count);
  shown.content = trimmed(content);
  const ResultOutcome outcome{.error = trimmed(body.error.value_or(std::string())), .content = shown.content};
  result.answer = make_tool_answer(std::move(shown), outcome);
  return result;
}

}  // namespace quorvex::tools
