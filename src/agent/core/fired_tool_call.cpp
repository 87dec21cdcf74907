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

std::vector<std::string> result_query_list(const ToolResult& result) {
  std::vector<std::string> queries = trimmed_text_list(result.member("queries"));
  const std::string query = trimmed(result.text("query"));
  if (!query.empty() && std::find(queries.begin(), queries.end(), query) == queries.end()) {
    queries.insert(queries.begin(), query);
  }
  return queries;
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
