#include "agent/turn/faces/face_paint_state.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "support/text.h"
#include "agent/turn/faces/tool_face_arguments.h"
#include "agent/turn/faces/wrapper_expansion.h"

namespace quorvex::turn {

namespace {

// The arguments received so far: the object salvaged from their text.
Json streamed_arguments(std::string_view text, records::GrowingJsonObjectSalvage& salvage) {
  if (!trim_white_space(text).empty()) {
    if (auto salvaged = salvage.extract(text)) return std::move(salvaged->object);
  }
  return Json::object();
}

std::vector<ToolCallFace> paint_call_faces(StreamedToolCall& call) {
  if (call.id.empty()) return {};
  const feed::ToolCallPieceDelta& merged = call.piece;
  const std::string name = trimmed(merged.name);
  const std::string_view arguments_text = merged.arguments;
  const auto streamed_bytes = static_cast<std::int64_t>(arguments_text.size());
  Json arguments = streamed_arguments(arguments_text, call.arguments_salvage);

  std::vector<FaceCall> calls;
  if (auto resolved = offered_tool_name(name)) {
    calls.push_back(FaceCall{call.id, *resolved, face_arguments_for_tool(*resolved, std::move(arguments))});
  } else if (is_multi_tool_wrapper_name(name)) {
    calls = expand_wrapper_call(call.id, arguments);
  }
  if (calls.empty()) calls.push_back(FaceCall{call.id, name, Json::object()});
  return paint_expanded_tool_calls(std::move(calls), name, std::int64_t{merged.index}, streamed_bytes);
}

}  // namespace

const records::RecordDescription<PaintFaceDelta>& describe(records::Tag<PaintFaceDelta>) {
  using R = PaintFaceDelta;
  static const auto description = records::RecordDescription<R>("PaintFaceDelta")
                                      .required("kind", &R::kind)
                                      .required("id", &R::id)
                                      .required("name", &R::name)
                                      .required("index", &R::index)
                                      .required("face", &R::face);
  return description;
}

void note_tool_call_change(FacePaintState& state, const std::string& call_id) {
  state.tool_call_changes = true;
  state.changed_call_ids.insert(call_id);
}

void merge_call_piece(feed::ToolCallPieceDelta& call, feed::ToolCallPieceDelta piece) {
  std::string name = trimmed(piece.name);
  if (!name.empty()) call.name = std::move(name);
  call.arguments += piece.arguments;
  call.index = piece.index;
}

std::vector<PaintedFaceRecord> paint_pending_tool_faces(FacePaintState& state) {
  state.tool_call_changes = false;
  std::vector<PaintedFaceRecord> result;
  for (const std::string& pending_id : state.pending_call_ids) {
    if (state.changed_call_ids.erase(pending_id) == 0) continue;
    const auto call = state.calls_by_id.find(pending_id);
    if (call == state.calls_by_id.end()) continue;
    std::vector<ToolCallFace> faces = paint_call_faces(call->second);
    for (ToolCallFace& face : faces) {
      std::string face_id = trimmed(face.id);
      if (face_id.empty()) face_id = pending_id;
      const auto known = state.signatures_by_face_id.find(face_id);
      if (known != state.signatures_by_face_id.end() && known->second == face.repaint_signature) continue;
      state.signatures_by_face_id[face_id] = face.repaint_signature;
      std::string tool_name = face.name;
      const feed::ToolCallPieceDelta& piece = call->second.piece;
      result.push_back(PaintedFaceRecord{std::move(face_id), std::move(tool_name), call->second.envelope,
                                         PaintFaceDelta{"paint_face", piece.id, piece.name, piece.index,
                                                        std::move(face)}});
    }
  }
  return result;
}

}  // namespace quorvex::turn
