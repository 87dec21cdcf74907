#include "agent/turn/faces/face_paint_state.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "records/json_salvage.h"
#include "support/text.h"
#include "agent/turn/faces/tool_face_arguments.h"
#include "agent/turn/faces/wrapper_expansion.h"

namespace quorvex::turn {

namespace {

// The arguments received so far: the object salvaged from their text.
Json streamed_arguments(std::string_view text) {
  if (!trim_white_space(text).empty()) {
    if (auto salvaged = records::extract_json_objects(text)) return std::move(salvaged->object);
  }
  return Json::object();
}

std::vector<ToolCallFace> paint_call_faces(const StreamedToolCall& call) {
  if (call.id.empty()) return {};
  const ToolCallPiece& merged = call.record.delta;
  const std::string name = merged.name ? trimmed(*merged.name) : std::string();
  const std::optional<std::string>& text = merged.arguments ? merged.arguments : merged.args;
  const std::string_view arguments_text = text ? std::string_view(*text) : std::string_view();
  const auto streamed_bytes = static_cast<std::int64_t>(arguments_text.size());
  const Json arguments = streamed_arguments(arguments_text);

  std::vector<FaceCall> calls;
  if (auto resolved = offered_tool_name(name)) {
    calls.push_back(FaceCall{call.id, *resolved, face_arguments_for_tool(*resolved, arguments)});
  } else if (is_multi_tool_wrapper_name(name)) {
    calls = expand_wrapper_call(call.id, arguments);
  }
  if (calls.empty()) calls.push_back(FaceCall{call.id, name, Json::object()});
  return paint_expanded_tool_calls(calls, name, merged.index, streamed_bytes);
}

// The record a face of the call goes out in: the call's first record with a "paint_face" delta.
StreamedCallRecord<PaintFaceDelta> face_record(const ToolCallPieceRecord& call, ToolCallFace face) {
  return StreamedCallRecord<PaintFaceDelta>{
      call.job_id,      call.thread_id, call.chat_id,       call.session_id,   call.turn_id,
      call.wake_index,  call.assistant_live_id, call.mode,
      call.via_roduzazed, call.window_label,
      PaintFaceDelta{"paint_face", call.delta.id, call.delta.name, call.delta.index, std::move(face)}};
}

}  // namespace

const records::RecordDescription<ToolCallPiece>& describe(records::Tag<ToolCallPiece>) {
  using R = ToolCallPiece;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("ToolCallPiece")
          .field("id", &R::id, Presence::kDefaulted, records::read_text_when_text)
          .omit_when_absent()
          .field("name", &R::name, Presence::kDefaulted, records::read_text_when_text)
          .omit_when_absent()
          .field("arguments", &R::arguments, Presence::kDefaulted, records::read_text_when_text)
          .omit_when_absent()
          .field("args", &R::args, Presence::kDefaulted, records::read_text_when_text)
          .omit_when_absent()
          .field("index", &R::index, Presence::kDefaulted, records::read_whole_number_or_none)
          .omit_when_absent();
  return description;
}

const records::RecordDescription<PaintFaceDelta>& describe(records::Tag<PaintFaceDelta>) {
  using R = PaintFaceDelta;
  static const auto description = records::RecordDescription<R>("PaintFaceDelta")
                                      .required("kind", &R::kind)
                                      .optional("id", &R::id)
                                      .omit_when_absent()
                                      .optional("name", &R::name)
                                      .omit_when_absent()
                                      .optional("index", &R::index)
                                      .omit_when_absent()
                                      .required("face", &R::face);
  return description;
}

void note_tool_call_change(FacePaintState& state, const std::string& call_id) {
  state.tool_call_changes = true;
  state.changed_call_ids.insert(call_id);
}

void merge_call_piece(std::optional<std::string>& stored, std::string piece) {
  if (stored) {
    *stored += piece;
  } else {
    stored = std::move(piece);
  }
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
      result.push_back(PaintedFaceRecord{std::move(face_id), std::move(tool_name),
                                         face_record(call->second.record, std::move(face))});
    }
  }
  return result;
}

}  // namespace quorvex::turn
