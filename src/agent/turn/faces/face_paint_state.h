#pragma once
// Painting faces of tool calls while the model is still writing them: the part of a stream feed
// head that remembers each streamed call and the face last sent for it.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "agent/feed/host_turn_context.h"
#include "support/json.h"

namespace quorvex::turn {

struct FacePaintState {
  std::vector<std::string> pending_call_ids;            // each id once, in order of first piece
  std::unordered_map<std::string, Json> records_by_id;  // merged "tool_call_delta" feed records
  std::unordered_map<std::string, std::string> signatures_by_face_id;  // of the face last returned
  bool tool_call_changes = false;  // set by the head on a merge, cleared by the painter
};

// Adds a later piece of a streamed call to the delta object of the record held for it: a text is
// appended to the stored text (or replaces a stored value that is no text); any other value replaces
// what was stored.
void merge_delta_field(Json& delta, std::string_view member, const Json& value);

// The "paint_face" feed records of every pending call whose face changed since it was last
// returned, in order. Clears the changes flag.
std::vector<Json> paint_pending_tool_faces(FacePaintState& state);

// Sends each painted record, in order, as a host-turn feed record to the turn's window.
void emit_painted_face_records(const feed::HostTurnEventEmitter& emit, const std::vector<Json>& records);

}  // namespace quorvex::turn
