#include "agent/turn/faces/round_faces.h"

#include "records/record_json.h"
#include "support/text.h"
#include "agent/turn/faces/tool_call_face.h"
#include "agent/turn/faces/tool_face_arguments.h"

namespace quorvex::turn {

std::optional<Json> painted_call_face(std::string_view id, std::string_view name, const Json& arguments) {
  const std::string call_id = trimmed(id);
  if (call_id.empty()) return std::nullopt;
  const std::string named = trimmed(name);
  const auto resolved = offered_tool_name(named);
  if (!resolved) return std::nullopt;
  return records::to_json_value(
      paint_tool_call_face(call_id, named, *resolved, face_arguments_for_tool(*resolved, arguments), std::nullopt, 0));
}

void emit_paint_face(const feed::HostTurnEventEmitter& emit, const feed::HostTurnFeedIdentity& identity,
                     const std::vector<ExpandedToolCall>& calls) {
  std::vector<Json> faces;
  for (const ExpandedToolCall& call : calls) {
    if (std::optional<Json> face = painted_call_face(call.id, call.name, call.arguments)) faces.push_back(std::move(*face));
  }
  for (Json& face : faces) {
    Json delta = Json{{"kind", "paint_face"}, {"face", std::move(face)}};
    feed::emit_host_turn_event(emit, feed::kProjectHostFeedAction,
                               feed::build_host_turn_feed_record(identity, std::move(delta)), std::nullopt);
  }
}

const records::RecordDescription<ToolCallRef>& describe(records::Tag<ToolCallRef>) {
  static const auto description = records::RecordDescription<ToolCallRef>("ToolCallRef")
                                      .required("id", &ToolCallRef::id)
                                      .required("name", &ToolCallRef::name)
                                      .required("transportToolCallId", &ToolCallRef::transport_tool_call_id);
  return description;
}

std::vector<ToolCallRef> tool_call_refs(const std::vector<ExpandedToolCall>& calls) {
  std::vector<ToolCallRef> refs;
  refs.reserve(calls.size());
  for (const ExpandedToolCall& call : calls) refs.push_back({call.id, call.name, call.transport_tool_call_id});
  return refs;
}

}  // namespace quorvex::turn
