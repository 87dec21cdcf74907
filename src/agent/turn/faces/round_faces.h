#pragma once
// The faces and feed forms of a tool round's finished calls: one "paint_face" feed record per call the
// dispatcher is handed, and the JSON lists the turn's own feed events carry.

#include <vector>

#include "agent/feed/host_turn_context.h"
#include "agent/feed/host_turn_feed_records.h"
#include "support/json.h"
#include "agent/turn/rounds/expanded_tool_call.h"

namespace quorvex::turn {

// For each call with a non-blank id and a name offered_tool_name resolves, in order: a feed record whose
// delta is {kind "paint_face", face} sent as a host-turn feed record (without LLM settings). Other calls
// are skipped.
void emit_paint_face(const feed::HostTurnEventEmitter& emit, const feed::HostTurnFeedIdentity& identity,
                     const std::vector<ExpandedToolCall>& calls);

// One {transportToolCallId, transportName, actionName, reason, detail} per note.
Json tool_calls_to_feed_json(const std::vector<ToolCallExpandNote>& notes);

// One {id, name, transportToolCallId} per call.
Json tool_call_refs_to_json(const std::vector<ExpandedToolCall>& calls);

}  // namespace quorvex::turn
