#pragma once
// Painting faces of tool calls while the model is still writing them: the part of a stream feed
// head that remembers each streamed call and the face last sent for it.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "agent/feed/feed_record.h"
#include "records/description.h"
#include "records/json_salvage.h"
#include "agent/turn/faces/tool_call_face.h"

namespace quorvex::turn {

// A tool call as its pieces have built it so far.
struct StreamedToolCall {
  std::string id;                  // trimmed, never blank
  feed::FeedEnvelope envelope;     // its first piece's envelope, which its faces go out in
  feed::ToolCallPieceDelta piece;  // its first piece, the later pieces merged in (merge_call_piece)
  // The salvage of its arguments as they grow: its arguments text only grows (merge_call_piece
  // appends), so each paint reads only what came since the last.
  records::GrowingJsonObjectSalvage arguments_salvage;
};

// The delta of a painted face's record: the call's first id and its merged name and stream index, and
// the face.
struct PaintFaceDelta {
  std::string kind = "paint_face";
  std::string id;
  std::string name;
  std::uint32_t index = 0;
  ToolCallFace face;
};
const records::RecordDescription<PaintFaceDelta>& describe(records::Tag<PaintFaceDelta>);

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

// Merges a later piece of a streamed call into what is held: a non-blank name replaces the held one
// (trimmed), the arguments text is appended, the index replaces.
void merge_call_piece(feed::ToolCallPieceDelta& call, feed::ToolCallPieceDelta piece);

// A "paint_face" feed record (the call's envelope and the delta) and the face it carries.
struct PaintedFaceRecord {
  std::string face_id;
  std::string tool_name;
  feed::FeedEnvelope envelope;
  PaintFaceDelta delta;
};

// The "paint_face" feed records of every pending call whose face changed since it was last
// returned, in order. Clears the changes flag.
std::vector<PaintedFaceRecord> paint_pending_tool_faces(FacePaintState& state);

}  // namespace quorvex::turn
