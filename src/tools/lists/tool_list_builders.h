#pragma once
// Lists taken out of a chat's binding and the agent tool catalogue: the folders of a chat, the lanes that
// are generating, the tools offered to the model, the calls of a round still to be kept.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "lanes/chat_binding.h"
#include "llm/provider_chat_message.h"
#include "support/json.h"

namespace quorvex::tools {

// The main folder, then every attached folder in order.
std::vector<lanes::BoundFolder> collect_binding_folders(const lanes::ChatBinding& binding);
// The chat id of each lane key "chat:<id>" with something after the colon; other keys are skipped.
template <class Value>
std::vector<std::string> collect_generating_chat_ids(const std::map<std::string, Value>& generating);
// The names for which `available` holds, in order.
std::vector<std::string> collect_available_tool_names(const std::vector<std::string_view>& names,
                                                      const std::function<bool(std::string_view)>& available);
// The schema `schema_for` builds for each name the enabled set holds (exact), in list order; names it
// builds none for are skipped.
std::vector<Json> collect_enabled_tool_schemas(
    const std::vector<std::string_view>& names, const std::unordered_set<std::string>& enabled,
    const std::function<std::optional<Json>(std::string_view)>& schema_for);
// The calls whose id the set does not hold (exact), in order.
std::vector<llm::ProviderToolCall> collect_calls_without_ids(const std::vector<llm::ProviderToolCall>& calls,
                                                             const std::set<std::string, std::less<>>& ids);

// The key of a chat's lane in the generating table ends the prefix "chat:".
bool generating_chat_id(std::string_view key, std::string& chat_id);

template <class Value>
std::vector<std::string> collect_generating_chat_ids(const std::map<std::string, Value>& generating) {
  std::vector<std::string> out;
  for (const auto& entry : generating) {
    std::string chat_id;
    if (generating_chat_id(entry.first, chat_id)) out.push_back(std::move(chat_id));
  }
  return out;
}

}  // namespace quorvex::tools
