#pragma once
// The tool calls that the assistant message of a finished tool round carries: what was actually
// fired, so the next request pairs every tool result with the call that produced it.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "llm/provider_chat_message.h"

namespace quorvex::turn {

// How the fire receipt restates one call.
struct FiredCallRestatement {
  std::string name;
  std::string arguments;
  bool keeps_own_arguments = false;  // the call keeps the model's arguments
};

// The restatement of the call with this id (given the model's function name), or none when the
// fire receipt has no entry for it.
using FireReceiptLookup =
    std::function<std::optional<FiredCallRestatement>(const std::string& call_id, const std::string& function_name)>;

// Copies of the reply's calls in reply order: a call with results but no fire receipt entry is
// dropped (only when the result id set is not empty); a call with an entry takes the restated
// name and arguments where those are not blank.
std::vector<llm::ProviderToolCall> tool_round_call_list(const std::vector<llm::ProviderToolCall>& reply_calls,
                                                        const std::set<std::string>& result_call_ids,
                                                        const FireReceiptLookup& fire_receipt);

}  // namespace quorvex::turn
