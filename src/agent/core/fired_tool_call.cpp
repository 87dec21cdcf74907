#include "agent/core/fired_tool_call.h"

#include <algorithm>
#include <utility>

#include "agent/core/agent_tool_registry.h"
#include "support/text.h"

namespace quorvex::tools {

std::string fired_name_or(const std::string& name, std::string_view fallback) {
  return name.empty() ? std::string(fallback) : name;
}

std::string fired_canonical_name_or(const std::string& name, std::string_view fallback) {
  if (name.empty()) return std::string(fallback);
  return canonical_tool_wire_name(name).value_or(name);
}

std::vector<std::string> trimmed_text_list(const Json* list) {
  std::vector<std::string> texts;
  if (list == nullptr || !list->is_array()) return texts;
  for (const Json& item : *list) {
    if (!item.is_string()) continue;
    std::string text = trimmed(item.get_ref<const std::string&>());
    if (!text.empty()) texts.push_back(std::move(text));
  }
  return texts;
}

std::vector<std::string> query_list(std::vector<std::string> queries, std::string_view query) {
  std::vector<std::string> out = collect_nonempty_trimmed(queries);
  const std::string first = trimmed(query);
  if (!first.empty() && std::find(out.begin(), out.end(), first) == out.end()) out.insert(out.begin(), first);
  return out;
}

Json emitted_object(const ToolResult& result) {
  const Json& emitted = result.emitted_arguments;
  if (emitted.is_object()) return emitted;
  if (emitted.is_string()) {
    Json parsed = Json::parse(trim_white_space(emitted.get_ref<const std::string&>()), nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) return parsed;
  }
  return Json::object();
}

}  // namespace quorvex::tools
