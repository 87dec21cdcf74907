#include "agent/turn/faces/face_paint_state.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "agent/feed/face_lists.h"
#include "records/description.h"
#include "records/json_salvage.h"
#include "records/record_json.h"
#include "support/text.h"
#include "agent/turn/faces/tool_call_face.h"
#include "agent/turn/faces/tool_face_arguments.h"
#include "agent/turn/faces/wrapper_expansion.h"

namespace quorvex::turn {

namespace {

// What the faces' envelope says of the call besides its arguments: its name and stream index as
// the pieces merged them.
struct StreamedCallHead {
  std::optional<Json> name;
  std::optional<Json> index;
};

const records::RecordDescription<StreamedCallHead>& describe(records::Tag<StreamedCallHead>) {
  using R = StreamedCallHead;
  static const auto description = records::RecordDescription<R>("StreamedCallHead")
                                      .optional("name", &R::name)
                                      .omit_when_absent()
                                      .optional("index", &R::index)
                                      .omit_when_absent();
  return description;
}

const std::string* text_of(const std::optional<Json>& value) {
  return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// The call's first record with the name and index its pieces merged: the envelope its faces go in.
Json face_envelope(const StreamedToolCall& call) {
  Json envelope = call.first_record;
  if (!envelope.is_object()) return envelope;
  const auto delta = envelope.find("delta");
  if (delta != envelope.end() && delta->is_object()) {
    delta->update(records::to_json_value(StreamedCallHead{call.name, call.index}));
  }
  return envelope;
}

// The arguments received so far: the object salvaged from the text, else an object given as such.
Json streamed_arguments(const StreamedToolCall& call, std::string_view text) {
  if (!trim_white_space(text).empty()) {
    if (auto salvaged = records::extract_json_objects(text)) return std::move(salvaged->object);
  }
  for (const std::optional<Json>* value : {&call.arguments, &call.args}) {
    if (*value && (*value)->is_object()) return **value;
  }
  return Json::object();
}

std::vector<ToolCallFace> paint_call_faces(const StreamedToolCall& call) {
  if (call.id.empty()) return {};
  const std::string* name_text = text_of(call.name);
  const std::string name = name_text != nullptr ? trimmed(*name_text) : std::string();

  std::string_view text;
  if (const std::string* arguments = text_of(call.arguments)) {
    text = *arguments;
  } else if (const std::string* args = text_of(call.args)) {
    text = *args;
  }
  const auto streamed_bytes = static_cast<std::int64_t>(text.size());
  const Json arguments = streamed_arguments(call, text);

  std::vector<FaceCall> calls;
  if (auto resolved = offered_tool_name(name)) {
    calls.push_back(FaceCall{call.id, *resolved, face_arguments_for_tool(*resolved, arguments)});
  } else if (is_multi_tool_wrapper_name(name)) {
    calls = expand_wrapper_call(call.id, arguments);
  }
  if (calls.empty()) calls.push_back(FaceCall{call.id, name, Json::object()});
  return paint_expanded_tool_calls(calls, name, call.index, streamed_bytes);
}

}  // namespace

void emit_painted_face_records(const feed::HostTurnEventEmitter& emit, const std::vector<Json>& records) {
  for (const Json& record : records) {
    feed::emit_host_turn_event(emit, feed::kProjectHostFeedAction, record, std::nullopt);
  }
}

void note_tool_call_change(FacePaintState& state, const std::string& call_id) {
  state.tool_call_changes = true;
  state.changed_call_ids.insert(call_id);
}

void merge_call_piece(std::optional<Json>& stored, const Json& piece) {
  if (piece.is_string() && stored && stored->is_string()) {
    stored->get_ref<std::string&>() += piece.get_ref<const std::string&>();
    return;
  }
  stored = piece;
}

std::vector<PaintedFaceRecord> paint_pending_tool_faces(FacePaintState& state) {
  state.tool_call_changes = false;
  std::vector<PaintedFaceRecord> result;
  for (const std::string& pending_id : state.pending_call_ids) {
    if (state.changed_call_ids.erase(pending_id) == 0) continue;
    const auto call = state.calls_by_id.find(pending_id);
    if (call == state.calls_by_id.end()) continue;
    std::vector<ToolCallFace> faces = paint_call_faces(call->second);
    if (faces.empty()) continue;
    const Json envelope = face_envelope(call->second);
    for (ToolCallFace& face : faces) {
      std::string face_id = trimmed(face.id);
      if (face_id.empty()) face_id = pending_id;
      const auto known = state.signatures_by_face_id.find(face_id);
      if (known != state.signatures_by_face_id.end() && known->second == face.repaint_signature) continue;
      state.signatures_by_face_id[face_id] = face.repaint_signature;
      std::vector<Json> events = feed::face_events({records::to_json_value(face)}, envelope);
      result.push_back(PaintedFaceRecord{std::move(face_id), std::move(face.name), std::move(events.front())});
    }
  }
  return result;
}

}  // namespace quorvex::turn
