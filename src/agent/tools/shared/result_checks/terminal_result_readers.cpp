#include "agent/tools/shared/result_checks/terminal_result_readers.h"

#include "support/text.h"

namespace quorvex::tools {
namespace {

std::string first_non_blank_string(const Json& result, const char* key) {
  auto list = result.find(key);
  if (list == result.end() || !list->is_array()) return "";
  for (const Json& item : *list) {
    if (!item.is_string()) continue;
    std::string url = trimmed(item.get_ref<const std::string&>());
    if (!url.empty()) return url;
  }
  return "";
}

}  // namespace

std::string first_detected_url(const Json& result) {
  if (!result.is_object()) return "";
  std::string url = first_non_blank_string(result, "detectedUrls");
  return url.empty() ? first_non_blank_string(result, "detected_urls") : url;
}

bool is_terminal_still_live(const Json& result) {
  std::string status = string_member(result, "terminalStatus");
  if (status.empty()) status = string_member(result, "status");
  return status == "running" || status == "detached" || status == "ready_background" ||
         status == "blocked_for_input";
}

std::string running_terminal_url(std::span<const ToolResult> results) {
  for (const ToolResult& tool_result : results) {
    const Json& result = tool_result.body;
    if (!result.is_object()) continue;
    auto status = result.find("terminalStatus");
    if (status == result.end()) status = result.find("status");
    if (status == result.end() || !status->is_string()) continue;
    const std::string state = ascii_lower(trim_white_space(status->get_ref<const std::string&>()));
    if (state != "running" && state != "ready_background") continue;
    std::string url = first_detected_url(result);
    if (!url.empty()) return url;
  }
  return "";
}

}  // namespace quorvex::tools
