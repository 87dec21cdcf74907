#include "agent/tools/receipts/tool_result_checks.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "agent/tools/shared/lists/json_array_pickers.h"
#include "agent/core/tool_wire_text.h"
#include "support/text.h"

namespace quorvex::tools {

namespace {

std::string first_non_empty(const Json& object, std::string_view key, std::string_view fallback_key) {
  std::string text = string_member(object, key);
  return text.empty() ? string_member(object, fallback_key) : text;
}

bool is_non_zero_exit_code(const Json* code) {
  if (code == nullptr) return false;
  if (code->is_number_unsigned()) {
    const auto value = code->get<std::uint64_t>();
    return value != 0 && value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  }
  if (code->is_number_integer()) return code->get<std::int64_t>() != 0;
  return false;  // fractions (1.0 included), texts, null and the rest do not count
}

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

bool tool_result_rejected(const ToolResult& tool_result) {
  const Json& result = tool_result.body;
  if (const Json* rejected = find_member(result, "rejected");
      rejected != nullptr && rejected->is_boolean() && rejected->get<bool>()) {
    return true;
  }
  if (first_non_empty(result, "terminalReason", "reason") == "run_app_build_failed") return true;
  if (first_non_empty(result, "runAppBuildStatus", "run_app_build_status") == "failed") return true;
  if (string_member(result, "terminalStatus") == "failed") return true;
  const Json* code = find_member(result, "exitCode");
  if (code == nullptr) code = find_member(result, "exit_code");
  return is_non_zero_exit_code(code);
}

bool results_have_live_terminal(std::span<const ToolResult> results) {
  for (const ToolResult& result : results) {
    if (trimmed(result.wire_kind) == "terminal" && !tool_result_rejected(result)) return true;
  }
  return false;
}

bool has_answered_query(std::span<const ToolResult> results) {
  return std::any_of(results.begin(), results.end(), [](const ToolResult& result) {
    return trimmed(result.wire_kind) == "query" && !result.has_error();
  });
}

std::vector<std::string> query_receipt_paths(const ToolResult& result) {
  const Json* paths = result.member("paths");
  return paths == nullptr ? std::vector<std::string>() : collect_trimmed_json_strings(*paths);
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
