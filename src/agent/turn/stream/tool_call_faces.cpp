#include "agent/turn/stream/tool_call_faces.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "support/text.h"
#include "agent/core/agent_tool_registry.h"
#include "agent/turn/stream/feed_record_delta.h"
#include "agent/turn/stream/stream_feed_head.h"

namespace quorvex::turn {

namespace {

constexpr std::array<std::string_view, 3> kFileEditTools = {"files_create_new", "files_make_edits",
                                                            "files_prepend_or_append_to_exact_match_text"};

// What one "tool_call_delta" piece brings: the call id, and the name, the texts of "arguments" and
// "args" and the stream index as they came.
struct ToolCallPiece {
  std::optional<std::string> id;
  std::optional<Json> name;
  std::optional<Json> arguments;
  std::optional<Json> args;
  std::optional<Json> index;
};

const records::RecordDescription<ToolCallPiece>& describe(records::Tag<ToolCallPiece>) {
  using R = ToolCallPiece;
  static const auto description =
      records::RecordDescription<R>("ToolCallPiece")
          .field("id", &R::id, records::Presence::kDefaulted, records::read_text_when_text)
          .field("name", &R::name, records::Presence::kDefaulted, records::read_value_when_present)
          .field("arguments", &R::arguments, records::Presence::kDefaulted, records::read_value_when_present)
          .field("args", &R::args, records::Presence::kDefaulted, records::read_value_when_present)
          .field("index", &R::index, records::Presence::kDefaulted, records::read_value_when_present);
  return description;
}

// The name a later piece brings: a non-blank text, trimmed.
std::optional<std::string> later_name(const std::optional<Json>& name) {
  if (!name || !name->is_string()) return std::nullopt;
  std::string text = trimmed(name->get_ref<const std::string&>());
  if (text.empty()) return std::nullopt;
  return text;
}

void merge_into(StreamedToolCall& call, ToolCallPiece piece) {
  if (auto name = later_name(piece.name)) call.name = Json(std::move(*name));
  if (piece.arguments) merge_call_piece(call.arguments, *piece.arguments);
  if (piece.args) merge_call_piece(call.args, *piece.args);
  if (piece.index) call.index = std::move(piece.index);
}

bool is_file_edit_tool(const std::string& name) {
  const std::string wire = tools::canonical_tool_wire_name(name).value_or(name);
  return std::find(kFileEditTools.begin(), kFileEditTools.end(), wire) != kFileEditTools.end();
}

}  // namespace

void ingest_tool_call_delta(FacePaintState& faces, Json record) {
  ToolCallPiece piece = records::read_loose_record<FeedRecordDelta<ToolCallPiece>>(record).delta;
  const std::string id = piece.id ? trimmed(*piece.id) : std::string();
  if (id.empty()) return;
  note_tool_call_change(faces, id);
  auto stored = faces.calls_by_id.find(id);
  if (stored == faces.calls_by_id.end()) {
    faces.pending_call_ids.push_back(id);
    faces.calls_by_id.emplace(id, StreamedToolCall{id, std::move(record), std::move(piece.name),
                                                   std::move(piece.arguments), std::move(piece.args),
                                                   std::move(piece.index)});
    return;
  }
  merge_into(stored->second, std::move(piece));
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
    records.push_back(std::move(face.record));
  }
  return records;
}

}  // namespace quorvex::turn
