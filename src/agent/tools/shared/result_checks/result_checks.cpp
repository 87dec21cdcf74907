#include "agent/tools/shared/result_checks/result_checks.h"

#include <cstdint>
#include <limits>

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

}  // namespace quorvex::tools
