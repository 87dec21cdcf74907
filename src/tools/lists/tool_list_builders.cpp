#include "tools/lists/tool_list_builders.h"

namespace quorvex::tools {

std::vector<lanes::BoundFolder> collect_binding_folders(const lanes::ChatBinding& binding) {
  std::vector<lanes::BoundFolder> out{binding.main};
  out.insert(out.end(), binding.attached.begin(), binding.attached.end());
  return out;
}

bool generating_chat_id(std::string_view key, std::string& chat_id) {
  constexpr std::string_view kPrefix = "chat:";
  if (key.size() <= kPrefix.size() || !key.starts_with(kPrefix)) return false;
  chat_id = std::string(key.substr(kPrefix.size()));
  return true;
}

std::vector<std::string> collect_available_tool_names(
    const std::vector<std::string_view>& names, const std::function<bool(std::string_view)>& available) {
  std::vector<std::string> out;
  for (std::string_view name : names) {
    if (available(name)) out.emplace_back(name);
  }
  return out;
}

std::vector<Json> collect_enabled_tool_schemas(
    const std::vector<std::string_view>& names, const std::unordered_set<std::string>& enabled,
    const std::function<std::optional<Json>(std::string_view)>& schema_for) {
  std::vector<Json> out;
  for (std::string_view name : names) {
    if (!enabled.contains(std::string(name))) continue;
    if (std::optional<Json> schema = schema_for(name)) out.push_back(std::move(*schema));
  }
  return out;
}

std::vector<llm::ProviderToolCall> collect_calls_without_ids(const std::vector<llm::ProviderToolCall>& calls,
                                                             const std::set<std::string, std::less<>>& ids) {
  std::vector<llm::ProviderToolCall> out;
  for (const llm::ProviderToolCall& call : calls) {
    if (!ids.contains(call.id)) out.push_back(call);
  }
  return out;
}

}  // namespace quorvex::tools
