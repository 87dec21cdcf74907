#include "agent/tools/workspace_query/workspace_query_receipt_lines.h"

#include "agent/tools/workspace_query/workspace_query_result.h"
#include "records/json_text_lists.h"
#include "support/text.h"

namespace quorvex::tools {

std::vector<std::string> query_receipt_paths(const ToolResult& result) {
  if (const WorkspaceQueryResult* answer = result.answer_as<WorkspaceQueryResult>()) {
    return collect_nonempty_trimmed(answer->paths);
  }
  const Json* paths = result.member("paths");
  return paths == nullptr ? std::vector<std::string>() : records::collect_trimmed_json_strings(*paths);
}

std::vector<RoundSummaryItem> workspace_query_receipt_lines(const ToolResult& result, bool failed) {
  if (failed) return {summary::NothingToReport{}};
  return {summary::QueryPaths{query_receipt_paths(result)}};
}

}  // namespace quorvex::tools
