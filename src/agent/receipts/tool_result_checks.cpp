#include "agent/receipts/tool_result_checks.h"

#include <algorithm>

#include "records/json_text_lists.h"
#include "support/text.h"

namespace quorvex::tools {

bool has_answered_query(std::span<const ToolResult> results) {
  return std::any_of(results.begin(), results.end(), [](const ToolResult& result) {
    return trimmed(result.wire_kind) == "query" && !result.has_error();
  });
}

std::vector<std::string> query_receipt_paths(const ToolResult& result) {
  const Json* paths = result.member("paths");
  return paths == nullptr ? std::vector<std::string>() : records::collect_trimmed_json_strings(*paths);
}

}  // namespace quorvex::tools
