#include "agent/core/tool_call.h"

namespace quorvex::tools {

Json tool_result_head(const ToolCall& call, const std::string& wire_kind) {
  Json head = Json::object();
  head["id"] = call.id;
  head["name"] = call.name;
  head["transportToolCallId"] = call.transport_tool_call_id;
  head["emittedArguments"] = call.arguments;
  head["wireKind"] = wire_kind;
  return head;
}

}  // namespace quorvex::tools
