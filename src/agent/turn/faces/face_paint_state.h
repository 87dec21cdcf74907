#pragma once
// Painting faces of tool calls while the model is still writing them: the part of a stream feed
// head that remembers each streamed call and the face last sent for it.

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "agent/feed/host_turn_context.h"
#include "support/json.h"

namespace quorvex::turn {

// A tool call as its pieces have built it so far.
struct StreamedToolCall {
  std::string id;       // trimmed, never blank
  Json first_record;    // the feed record of its first piece, as it came: the envelope of its faces
  std::optional<Json> name;       // as the first piece gave it, then the latest non-blank name, trimmed
  std::optional<Json> arguments;  // the pieces merged by merge_call_piece
  std::optional<Json> args;
  std::optional<Json> index;      // the latest piece's
};

struct FacePaintState {
  std::vector<std::string> pending_call_ids;  // each id once, in order of first piece
  std::unordered_map<std::string, StreamedToolCall> calls_by_id;
  std::unordered_map<std::string, std::string> signatures_by_face_id;  // of the face last returned
  // The calls with pieces merged since their faces were last painted: a call's faces follow from the
  // call alone, so one that gained nothing paints the faces already sent and is not painted again.
  std::unordered_set<std::string> changed_call_ids;
  bool tool_call_changes = false;  // set by the head on a merge, cleared by the painter
};

// Marks the call as one that gained a piece: its faces are painted at the next paint.
void note_tool_call_change(FacePaintState& state, const std::string& call_id);

// Adds a later piece of a streamed call's arguments to what is held: a text is appended to a stored
// text (or replaces a stored value that is no text); any other value replaces what was stored.
void merge_call_piece(std::optional<Json>& stored, const Json& piece);

// A "paint_face" feed record and the face it carries.
struct PaintedFaceRecord {
  std::string face_id;
  std::string tool_name;
  Json record;
};

// The "paint_face" feed records of every pending call whose face changed since it was last
// returned, in order. Clears the changes flag.
std::vector<PaintedFaceRecord> paint_pending_tool_faces(FacePaintState& state);

// Sends each painted record, in order, as a host-turn feed record to the turn's window.
void emit_painted_face_records(const feed::HostTurnEventEmitter& emit, const std::vector<Json>& records);

}  // namespace quorvex::turn
