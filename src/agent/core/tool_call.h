#pragma once
// One tool call of a round as the model made it.

#include <string>

#include "support/json.h"

namespace quorvex::tools {

struct ToolCall {
  std::string id;                      // the call's id within the turn
  std::string name;                    // the tool name exactly as the model wrote it
  std::string transport_tool_call_id;  // the id under which the provider carried the call
  Json arguments;                      // as parsed (normally an object)
};

}  // namespace quorvex::tools
