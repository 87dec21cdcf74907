#include "turn/tool_round_calls.h"

#include "support/text.h"

namespace quorvex::turn {

std::vector<llm::ProviderToolCall> tool_round_call_list(const std::vector<llm::ProviderToolCall>& reply_calls,
                                                        const std::set<std::string>& result_call_ids,
                                                        const FireReceiptLookup& fire_receipt) {
  std::vector<llm::ProviderToolCall> kept;
  kept.reserve(reply_calls.size());
  for (const llm::ProviderToolCall& call : reply_calls) {
    const auto restated = fire_receipt(call.id, call.function.name);
    if (!restated && result_call_ids.contains(call.id)) continue;
    llm::ProviderToolCall copy = call;
    if (restated) {
      const std::string_view name = trim_white_space(restated->name);
      if (!name.empty()) copy.function.name = std::string(name);
      const std::string_view arguments = trim_white_space(restated->arguments);
      if (!restated->keeps_own_arguments && !arguments.empty()) copy.function.arguments = std::string(arguments);
    }
    kept.push_back(std::move(copy));
  }
  return kept;
}

}  // namespace quorvex::turn
