#include "brain/trace_tool_calls.h"

#include "brain/store_helpers.h"

namespace quorvex::brain {
namespace {

const Json* non_empty_array(const Json* value) {
  return value != nullptr && value->is_array() && !value->empty() ? value : nullptr;
}

}  // namespace

const Json* lifted_tool_calls(const Json& trace) {
  if (!trace.is_object()) return nullptr;
  if (const Json* own = non_empty_array(json_member(trace, "toolCalls"))) return own;
  const Json* response = json_member(trace, "response");
  return response != nullptr ? non_empty_array(json_member(*response, "toolCalls")) : nullptr;
}

Json lifted_tool_calls_value(const Json& trace) {
  const Json* calls = lifted_tool_calls(trace);
  return calls != nullptr ? *calls : Json::array();
}

}  // namespace quorvex::brain
