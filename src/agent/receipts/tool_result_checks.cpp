#include "agent/receipts/tool_result_checks.h"

#include <algorithm>

#include "support/text.h"

namespace quorvex::tools {

bool has_answered_query(std::span<const ToolResult> results) {
  return std::any_of(results.begin(), results.end(), [](const ToolResult& result) {
    return trimmed(result.wire_kind) == "query" && !result.has_error();
  });
}

}  // namespace quorvex::tools
