#include "agent/turn/faces/round_faces.h"

#include "support/text.h"
#include "agent/turn/faces/tool_call_face.h"
#include "agent/turn/faces/tool_face_arguments.h"

namespace quorvex::turn {

void emit_paint_face(const feed::HostTurnEventEmitter& emit, const feed::HostTurnFeedIdentity& identity,
                     const std::vector<ExpandedToolCall>& calls) {
  std::vector<Json> faces;
  for (const ExpandedToolCall& call : calls) {
    const std::string id = trimmed(call.id);
    if (id.empty()) continue;
    const std::string name = trimmed(call.name);
    const auto resolved = offered_tool_name(name);
    if (!resolved) continue;
    faces.push_back(paint_tool_call_face(
        id, name, *resolved, face_arguments_for_tool(*resolved, call.arguments), std::nullopt, 0));
  }
  for (Json& face : faces) {
    Json delta = Json{{"kind", "paint_face"}, {"face", std::move(face)}};
    feed::emit_host_turn_event(emit, feed::kProjectHostFeedAction,
                               feed::build_host_turn_feed_record(identity, std::move(delta)), std::nullopt);
  }
}

Json tool_calls_to_feed_json(const std::vector<ToolCallExpandNote>& notes) {
  Json out = Json::array();
  for (const ToolCallExpandNote& note : notes) {
    out.push_back(Json{{"transportToolCallId", note.transport_tool_call_id},
                       {"transportName", note.transport_name},
                       {"actionName", note.action_name},
                       {"reason", note.reason},
                       {"detail", note.detail}});
  }
  return out;
}

Json tool_call_refs_to_json(const std::vector<ExpandedToolCall>& calls) {
  Json out = Json::array();
  for (const ExpandedToolCall& call : calls) {
    out.push_back(
        Json{{"id", call.id}, {"name", call.name}, {"transportToolCallId", call.transport_tool_call_id}});
  }
  return out;
}

}  // namespace quorvex::turn
