#include "agent/receipts/fired_call_list.h"

#include "support/text.h"

namespace quorvex::tools {

std::vector<llm::ProviderToolCall> tool_round_call_list(const std::vector<llm::ProviderToolCall>& calls,
                                                        const std::set<std::string>& result_ids,
                                                        const FireReceipt& receipt) {
  std::vector<llm::ProviderToolCall> kept;
  kept.reserve(calls.size());
  for (const llm::ProviderToolCall& call : calls) {
    const auto entry = receipt.find(call.id);
    if (entry == receipt.end() && result_ids.contains(call.id)) continue;
    llm::ProviderToolCall copy = call;
    if (entry != receipt.end()) {
      const FiredToolCall fired = resolve_fired_tool_call(entry->second, call.function.name);
      if (std::string name = trimmed(fired.name); !name.empty()) copy.function.name = std::move(name);
      if (!fired.keep_call_arguments) {
        if (std::string arguments = trimmed(fired.arguments); !arguments.empty())
          copy.function.arguments = std::move(arguments);
      }
    }
    kept.push_back(std::move(copy));
  }
  return kept;
}

}  // namespace quorvex::tools
