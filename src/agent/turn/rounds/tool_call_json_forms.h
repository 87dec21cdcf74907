#pragma once
// The two forms a tool round's feed keeps of its calls: the transport calls exactly as the provider sent
// them (TransportToolCallForm), and the expanded calls the dispatcher runs (ExpandedToolCall's own
// description); each written with records::to_json_value. And the model reply minted for the inspect round
// of the preparing side agent, which reads the files the coding agent should see without asking the model.

#include <string>
#include <string_view>
#include <vector>

#include "llm/provider_chat_message.h"
#include "llm/stream_delta.h"
#include "records/description.h"
#include "agent/turn/rounds/expanded_tool_call.h"
#include "agent/turn/world/turn_world.h"

namespace quorvex::turn {

// The id every minted inspect call carries.
inline constexpr std::string_view kMintedInspectCallId = "call_mise_inspect";

// A transport call as written: {"function": {"arguments": <text as sent>, "name"}, "id", "type":
// "function"}; the thought signature is left out.
struct TransportCallFunction {
  std::string name;
  std::string arguments;
};
const records::RecordDescription<TransportCallFunction>& describe(records::Tag<TransportCallFunction>);

struct TransportToolCallForm {
  std::string id;
  std::string type = "function";
  TransportCallFunction function;
};
const records::RecordDescription<TransportToolCallForm>& describe(records::Tag<TransportToolCallForm>);

// One form per call, in order.
std::vector<TransportToolCallForm> transport_tool_call_forms(const std::vector<llm::ProviderToolCall>& calls);

// A reply that says `assistant_text` and calls the workspace read (tools::paths_read_tool_name) for the
// paths, in order, under the world's model; finish reason "tool_calls", nothing else set.
llm::StreamedCompletion mint_inspect_tool_call(const TurnWorld& world, const std::vector<std::string>& paths,
                                               std::string assistant_text);

}  // namespace quorvex::turn
