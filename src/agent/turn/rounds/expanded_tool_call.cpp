#include "agent/turn/rounds/expanded_tool_call.h"

#include "records/codec.h"

namespace quorvex::turn {

const records::RecordDescription<ExpandedToolCall>& describe(records::Tag<ExpandedToolCall>) {
  using R = ExpandedToolCall;
  static const auto description = records::RecordDescription<R>("ExpandedToolCall")
                                      .required("id", &R::id)
                                      .required("name", &R::name)
                                      .required("arguments", &R::arguments)
                                      .required("transportToolCallId", &R::transport_tool_call_id);
  return description;
}

const records::RecordDescription<ToolCallExpandNote>& describe(records::Tag<ToolCallExpandNote>) {
  using R = ToolCallExpandNote;
  static const auto description = records::RecordDescription<R>("ToolCallExpandNote")
                                      .required("transportToolCallId", &R::transport_tool_call_id)
                                      .required("transportName", &R::transport_name)
                                      .required("actionName", &R::action_name)
                                      .required("reason", &R::reason)
                                      .required("detail", &R::detail);
  return description;
}

}  // namespace quorvex::turn
