#include "agent/tools/workspace_query/workspace_query_receipt_lines.h"

#include "agent/tools/workspace_query/workspace_query_result.h"
#include "agent/core/read_in_answer.h"
#include "support/text.h"

namespace quorvex::tools {

std::vector<std::string> query_receipt_paths(const ToolResult& result) {
  return collect_nonempty_trimmed(AnswerRecord<WorkspaceQueryResult>(result, &read_workspace_query_result)->paths);
}

std::vector<RoundSummaryItem> workspace_query_receipt_lines(const ToolResult& result, bool failed) {
  if (failed) return {summary::NothingToReport{}};
  return {summary::QueryPaths{query_receipt_paths(result)}};
}

}  // namespace quorvex::tools
