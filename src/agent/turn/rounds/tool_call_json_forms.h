#pragma once
// The two JSON renderings a tool round keeps of its calls: the transport calls exactly as the provider sent
// them, and the expanded calls the dispatcher runs; and the model reply minted for the inspect round of the
// preparing side agent, which reads the files the coding agent should see without asking the model.

#include <string>
#include <string_view>
#include <vector>

#include "llm/provider_chat_message.h"
#include "llm/stream_delta.h"
#include "support/json.h"
#include "agent/turn/rounds/expanded_tool_call.h"
#include "agent/turn/world/turn_world.h"

namespace quorvex::turn {

// The id every minted inspect call carries.
inline constexpr std::string_view kMintedInspectCallId = "call_mise_inspect";

// {"function": {"arguments": <text as sent>, "name"}, "id", "type": "function"} per call; the thought
// signature is left out.
std::vector<Json> render_transport_tool_calls_json(const std::vector<llm::ProviderToolCall>& calls);

// {"arguments": <the JSON value>, "id", "name", "transportToolCallId"} per call.
std::vector<Json> render_tool_calls_json(const std::vector<ExpandedToolCall>& calls);

// The same rendering, for the calls of the preparing agent's inspect round.
std::vector<Json> render_bookend_tool_calls_json(const std::vector<ExpandedToolCall>& calls);

// A reply that says `assistant_text` and calls `workspace_read_files` for the paths, in order, under the
// world's model; finish reason "tool_calls", nothing else set.
llm::StreamedCompletion mint_inspect_tool_call(const TurnWorld& world, const std::vector<std::string>& paths,
                                               std::string assistant_text);

}  // namespace quorvex::turn
