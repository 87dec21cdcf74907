#pragma once
// The tool calls the assistant message of a tool round carries into the conversation: the model's calls in
// reply order, each restated as its fire receipt says it was fired (name, and arguments unless the entry
// keeps the call's own) in the tool's own schema (the restated values of its properties, the call's own
// for the properties the restatement leaves out, nothing the schema does not allow), and without the calls whose results the round holds but the receipt does not
// record (a successful skill load, seated in a message of its own).

#include <set>
#include <string>
#include <vector>

#include "agent/receipts/fire_receipt.h"
#include "llm/provider_chat_message.h"

namespace quorvex::tools {

// `result_ids`: the call ids the round holds results for that the conversation drops unless the receipt
// records them; it may be empty, and then every call stays. Ids are compared exactly; a blank restated
// name or arguments text leaves the model's own in place.
std::vector<llm::ProviderToolCall> tool_round_call_list(const std::vector<llm::ProviderToolCall>& calls,
                                                        const std::set<std::string>& result_ids,
                                                        const FireReceipt& receipt);

}  // namespace quorvex::tools
