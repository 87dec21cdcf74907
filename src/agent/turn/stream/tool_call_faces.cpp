#include "agent/turn/stream/tool_call_faces.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "records/record_json.h"
#include "support/text.h"
#include "agent/core/agent_tool_registry.h"
#include "agent/tools/agent_tool_list.h"
#include "agent/turn/stream/stream_feed_head.h"

namespace quorvex::turn {

namespace {

// The face's record as the window gets it: the envelope's members and "delta".
Json write_painted_face_record(const PaintedFaceRecord& painted) {
  Json record = records::to_json_value(painted.envelope);
  record["delta"] = records::to_json_value(painted.delta);
  return record;
}

// A tool, in any accepted spelling, whose running call the window paints as an edit flight.
bool is_file_edit_tool(const std::string& name) {
  const tools::ToolFamily* family = tools::find_tool_family(tools::tool_kind_of_name(name));
  return family != nullptr && family->face.style == tools::ToolFaceStyle::kFileEdit;
}

}  // namespace

void ingest_tool_call_delta(FacePaintState& faces, feed::FeedEnvelope envelope, feed::ToolCallPieceDelta piece) {
  const std::string id = trimmed(piece.id);
  if (id.empty()) return;
  note_tool_call_change(faces, id);
  auto stored = faces.calls_by_id.find(id);
  if (stored == faces.calls_by_id.end()) {
    faces.pending_call_ids.push_back(id);
    faces.calls_by_id.emplace(id, StreamedToolCall{id, std::move(envelope), std::move(piece)});
    return;
  }
  merge_call_piece(stored->second.piece, std::move(piece));
}

std::vector<Json> drain_tool_call_faces(StreamFeedHead& head) {
  std::vector<PaintedFaceRecord> painted = paint_pending_tool_faces(head.faces);
  std::vector<Json> records;
  records.reserve(painted.size());
  for (PaintedFaceRecord& face : painted) {
    head.current_file_edit_call =
        is_file_edit_tool(face.tool_name) ? std::optional<std::string>(face.face_id) : std::nullopt;
    if (std::find(head.painted_face_ids.begin(), head.painted_face_ids.end(), face.face_id) ==
        head.painted_face_ids.end()) {
      head.painted_face_ids.push_back(face.face_id);
    }
    records.push_back(write_painted_face_record(face));
  }
  return records;
}

}  // namespace quorvex::turn
