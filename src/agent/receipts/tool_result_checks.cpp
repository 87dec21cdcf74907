#include "agent/receipts/tool_result_checks.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "records/json_text_lists.h"
#include "agent/core/tool_wire_text.h"
#include "support/text.h"

namespace quorvex::tools {

namespace {

// True when following the keys from `value` through objects ends at the boolean true.
bool is_true_at(const Json& value, std::initializer_list<std::string_view> keys) {
  const Json* at = &value;
  for (std::string_view key : keys) {
    at = find_member(*at, key);
    if (at == nullptr) return false;
  }
  return at->is_boolean() && at->get<bool>();
}

}  // namespace

bool has_answered_query(std::span<const ToolResult> results) {
  return std::any_of(results.begin(), results.end(), [](const ToolResult& result) {
    return trimmed(result.wire_kind) == "query" && !result.has_error();
  });
}

std::vector<std::string> query_receipt_paths(const ToolResult& result) {
  const Json* paths = result.member("paths");
  return paths == nullptr ? std::vector<std::string>() : records::collect_trimmed_json_strings(*paths);
}

void drop_orchestrator_driven_entries(std::vector<Json>& entries) {
  std::erase_if(entries, [](const Json& entry) {
    return is_true_at(entry, {"metadata", "roduzazedDriven"}) ||
           is_true_at(entry, {"userMessage", "metadata", "roduzazedDriven"});
  });
}

void retain_entries_on_listed_paths(std::vector<Json>& entries, const std::vector<std::string>& paths) {
  std::erase_if(entries, [&paths](const Json& entry) {
    const Json* path = find_member(entry, "path");
    return path == nullptr || !path->is_string() ||
           !path_list_contains(path->get_ref<const std::string&>(), paths);
  });
}

}  // namespace quorvex::tools
