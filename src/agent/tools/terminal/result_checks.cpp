#include "agent/tools/terminal/result_checks.h"

#include "agent/core/read_in_answer.h"
#include "support/text.h"
#include "agent/tools/shared/terminal_results/terminal_result_readers.h"

namespace quorvex::tools {
namespace {

const std::string& first_non_empty(const std::string& text, const std::string& fallback) {
  return text.empty() ? fallback : text;
}

}  // namespace

bool tool_result_rejected(const ToolResult& tool_result) {
  const AnswerRecord<TerminalResultFacts> result(tool_result);
  if (result->rejected) return true;
  if (first_non_empty(result->terminal_reason, result->reason) == "run_app_build_failed") return true;
  if (first_non_empty(result->run_app_build_status, result->run_app_build_status_snake) == "failed") return true;
  if (trim_white_space(result->terminal_status.value_or("")) == "failed") return true;
  const std::optional<bool>& code =
      result->exit_code_non_zero ? result->exit_code_non_zero : result->exit_code_snake_non_zero;
  return code.value_or(false);
}

bool results_have_live_terminal(std::span<const ToolResult> results) {
  for (const ToolResult& result : results) {
    if (trimmed(result.wire_kind) == "terminal" && !tool_result_rejected(result)) return true;
  }
  return false;
}

}  // namespace quorvex::tools
