#pragma once
// The faces and feed forms of a tool round's finished calls: one "paint_face" feed record per call the
// dispatcher is handed, and the JSON lists the turn's own feed events carry.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/feed/host_turn_context.h"
#include "agent/feed/host_turn_feed_records.h"
#include "records/description.h"
#include "agent/turn/rounds/expanded_tool_call.h"

namespace quorvex::turn {

// For each call with a non-blank id and a name offered_tool_name resolves, in order: a feed record whose
// delta is {kind "paint_face", face} sent as a host-turn feed record (without LLM settings). Other calls
// are skipped.
void emit_paint_face(const feed::HostTurnEventEmitter& emit, const feed::HostTurnFeedIdentity& identity,
                     const std::vector<ExpandedToolCall>& calls);

// The face of the call as the window is painted it ({id, type "tool", status "running", ...}), from its id,
// name and arguments; none for a blank id or a name offered_tool_name does not resolve.
std::optional<Json> painted_call_face(std::string_view id, std::string_view name, const Json& arguments);

// A finished call as the turn's feed events name it: {id, name, transportToolCallId}. (The notes on
// refused or salvaged calls are written as they are, ToolCallExpandNote.)
struct ToolCallRef {
  std::string id;
  std::string name;
  std::string transport_tool_call_id;
};
const records::RecordDescription<ToolCallRef>& describe(records::Tag<ToolCallRef>);

// One reference per call, in order.
std::vector<ToolCallRef> tool_call_refs(const std::vector<ExpandedToolCall>& calls);

}  // namespace quorvex::turn
