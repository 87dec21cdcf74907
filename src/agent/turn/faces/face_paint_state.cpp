#include "agent/turn/faces/face_paint_state.h"

#include <cstdint>
#include <optional>

#include "agent/feed/face_lists.h"
#include "records/json_salvage.h"
#include "records/loose_readers.h"
#include "support/text.h"
#include "agent/tools/shared/job_entries/job_questions.h"
#include "agent/tools/shared/face_paths/face_paths.h"
#include "agent/turn/faces/tool_call_face.h"
#include "agent/turn/faces/tool_face_arguments.h"
#include "agent/turn/faces/wrapper_expansion.h"

namespace quorvex::turn {

namespace {

constexpr std::string_view kPartSeparator = "\x1e";
constexpr std::string_view kListSeparator = "\x1f";

std::string trimmed_text(const Json* value) {
  return value != nullptr && value->is_string() ? trimmed(value->get_ref<const std::string&>())
                                                : std::string();
}

std::string raw_text(const Json* value) {
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

std::string join(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += kListSeparator;
    out += texts[i];
  }
  return out;
}

// The files a face shows, by the first source that names any: its flight, its files, its arguments.
std::vector<std::string> face_signature_paths(const Json& face) {
  std::vector<std::string> paths;
  const Json* observation = find_member(face, "observation");
  if (const Json* flight = observation != nullptr ? find_member(*observation, "mutationFlight") : nullptr) {
    std::vector<std::string> gathered;
    tools::gather_face_paths(records::read_loose_record<tools::FacePathSource>(*flight), gathered);
    tools::merge_face_paths(paths, gathered);
    if (!paths.empty()) return paths;
  }
  if (const Json* files = find_member(face, "files")) {
    std::vector<std::string> gathered;
    tools::gather_face_paths(records::read_loose_record<tools::FacePathSource>(Json{{"files", *files}}), gathered);
    tools::merge_face_paths(paths, gathered);
    if (!paths.empty()) return paths;
  }
  if (const Json* args = find_member(face, "args")) return tools::collect_face_paths(records::read_loose_record<tools::FacePathSource>(*args));
  return paths;
}

// What makes two faces of one id the same to the window: name, label, files, research questions and
// MCP target. A terminal command is no part of it, so a streaming command is not repainted.
std::string face_signature(const Json* face) {
  static const Json kNone = Json::object();
  if (face == nullptr) face = &kNone;
  const Json* observation = find_member(*face, "observation");
  if (observation == nullptr) observation = &kNone;
  const std::vector<std::string> questions = records::read_loose_record<tools::JobQuestions>(*observation).questions;
  const std::vector<std::string> target{raw_text(find_member(*observation, "serverName")),
                                        raw_text(find_member(*observation, "server")),
                                        raw_text(find_member(*observation, "tool"))};
  std::string signature = trimmed_text(find_member(*face, "name"));
  signature += kPartSeparator;
  signature += trimmed_text(find_member(*face, "label"));
  signature += kPartSeparator;
  signature += join(face_signature_paths(*face));
  signature += kPartSeparator;
  signature += join(questions);
  signature += kPartSeparator;
  signature += join(target);
  return signature;
}

// The arguments received so far: the object salvaged from the text, else an object given as such.
Json streamed_arguments(const Json& delta, std::string_view text) {
  if (!trim_white_space(text).empty()) {
    if (auto salvaged = records::extract_json_objects(text)) return std::move(salvaged->object);
  }
  for (std::string_view key : {"arguments", "args"}) {
    if (const Json* value = find_member(delta, key); value != nullptr && value->is_object()) return *value;
  }
  return Json::object();
}

std::vector<Json> paint_record_faces(const Json& record) {
  const Json* delta = find_member(record, "delta");
  if (delta == nullptr || !delta->is_object() || trimmed_text(find_member(*delta, "kind")) != "tool_call_delta") {
    return {};
  }
  const std::string call_id = trimmed_text(find_member(*delta, "id"));
  if (call_id.empty()) return {};
  const std::string name = trimmed_text(find_member(*delta, "name"));

  std::string_view text;
  if (const Json* arguments = find_member(*delta, "arguments"); arguments != nullptr && arguments->is_string()) {
    text = arguments->get_ref<const std::string&>();
  } else if (const Json* args = find_member(*delta, "args"); args != nullptr && args->is_string()) {
    text = args->get_ref<const std::string&>();
  }
  const auto streamed_bytes = static_cast<std::int64_t>(text.size());
  const Json arguments = streamed_arguments(*delta, text);
  std::optional<Json> stream_index;
  if (const Json* index = find_member(*delta, "index")) stream_index = *index;

  std::vector<Json> calls;
  if (auto resolved = offered_tool_name(name)) {
    calls.push_back(Json{
        {"id", call_id}, {"name", *resolved}, {"arguments", face_arguments_for_tool(*resolved, arguments)}});
  } else if (is_multi_tool_wrapper_name(name)) {
    calls = expand_wrapper_call(call_id, arguments);
  }
  if (calls.empty()) calls.push_back(Json{{"id", call_id}, {"name", name}, {"arguments", Json::object()}});
  return paint_expanded_tool_calls(calls, name, stream_index, streamed_bytes);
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

void merge_delta_field(Json& delta, std::string_view member_name, const Json& value) {
  const std::string key(member_name);
  if (!delta.is_object()) delta = Json::object();
  if (value.is_string()) {
    const auto stored = delta.find(key);
    if (stored != delta.end() && stored->is_string()) {
      stored->get_ref<std::string&>() += value.get_ref<const std::string&>();
      return;
    }
  }
  delta[key] = value;
}

std::vector<Json> paint_pending_tool_faces(FacePaintState& state) {
  state.tool_call_changes = false;
  std::vector<Json> result;
  for (const std::string& pending_id : state.pending_call_ids) {
    if (state.changed_call_ids.erase(pending_id) == 0) continue;
    const auto record = state.records_by_id.find(pending_id);
    if (record == state.records_by_id.end()) continue;
    for (Json& wrapped : feed::face_events(paint_record_faces(record->second), record->second)) {
      const Json* delta = find_member(wrapped, "delta");
      const Json* face = delta != nullptr ? find_member(*delta, "face") : nullptr;
      std::string face_id = face != nullptr ? trimmed_text(find_member(*face, "id")) : std::string();
      if (face_id.empty()) face_id = pending_id;
      std::string signature = face_signature(face);
      const auto known = state.signatures_by_face_id.find(face_id);
      if (known != state.signatures_by_face_id.end() && known->second == signature) continue;
      state.signatures_by_face_id[face_id] = std::move(signature);
      result.push_back(std::move(wrapped));
    }
  }
  return result;
}

}  // namespace quorvex::turn
