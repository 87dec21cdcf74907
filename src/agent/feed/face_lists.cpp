#include "agent/feed/face_lists.h"

namespace quorvex::feed {

namespace {

// The event with its object "delta" copied without "arguments" and "args" (the arguments so far,
// which a painted face leaves out and which are most of a streaming call's bytes).
Json event_without_arguments(const Json& event) {
  if (!event.is_object()) return event;
  const auto delta = event.find("delta");
  if (delta == event.end() || !delta->is_object()) return event;
  Json copy = Json::object();
  for (auto member = event.begin(); member != event.end(); ++member) {
    if (member.key() != "delta") {
      copy[member.key()] = member.value();
      continue;
    }
    Json& copied_delta = copy["delta"] = Json::object();
    for (auto field = delta->begin(); field != delta->end(); ++field) {
      if (field.key() != "arguments" && field.key() != "args") copied_delta[field.key()] = field.value();
    }
  }
  return copy;
}

}  // namespace

std::vector<Json> face_events(const std::vector<Json>& faces, const Json& tool_call_event) {
  std::vector<Json> events;
  events.reserve(faces.size());
  for (const Json& face : faces) {
    Json event = event_without_arguments(tool_call_event);
    if (event.is_object()) {
      const auto delta = event.find("delta");
      if (delta != event.end() && delta->is_object()) {
        (*delta)["kind"] = "paint_face";
        (*delta)["face"] = face;
      }
    }
    events.push_back(std::move(event));
  }
  return events;
}

std::vector<Json> face_piece_ids(std::vector<Json> pieces, std::string_view base_id, bool split,
                                 unsigned counter_start) {
  unsigned counter = counter_start;
  for (Json& piece : pieces) {
    ++counter;
    std::string id(base_id);
    if (split) id += ":p" + std::to_string(counter);
    piece["id"] = std::move(id);
  }
  return pieces;
}

}  // namespace quorvex::feed
