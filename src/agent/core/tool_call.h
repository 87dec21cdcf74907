#pragma once
// One tool call of a round as the model made it, and the head every tool result starts with.

#include <string>

#include "support/json.h"

namespace quorvex::tools {

struct ToolCall {
  std::string id;                      // the call's id within the turn
  std::string name;                    // the tool name exactly as the model wrote it
  std::string transport_tool_call_id;  // the id under which the provider carried the call
  Json arguments;                      // as parsed (normally an object)
};

// {"id", "name", "transportToolCallId", "emittedArguments" (a copy of the arguments), "wireKind"}.
Json tool_result_head(const ToolCall& call, const std::string& wire_kind);

}  // namespace quorvex::tools
