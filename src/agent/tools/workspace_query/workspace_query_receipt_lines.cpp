#include "agent/tools/workspace_query/workspace_query_receipt_lines.h"

#include "records/json_text_lists.h"

namespace quorvex::tools {

std::vector<std::string> query_receipt_paths(const ToolResult& result) {
  const Json* paths = result.member("paths");
  return paths == nullptr ? std::vector<std::string>() : records::collect_trimmed_json_strings(*paths);
}

std::vector<RoundSummaryItem> workspace_query_receipt_lines(const ToolResult& result, bool failed) {
  if (failed) return {summary::NothingToReport{}};
  return {summary::QueryPaths{query_receipt_paths(result)}};
}

}  // namespace quorvex::tools
