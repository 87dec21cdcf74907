#include "agent/feed/face_lists.h"

namespace quorvex::feed {

std::vector<Json> face_events(const std::vector<Json>& faces, const Json& tool_call_event) {
  std::vector<Json> events;
  events.reserve(faces.size());
  for (const Json& face : faces) {
    Json event = tool_call_event;
    if (event.is_object()) {
      const auto delta = event.find("delta");
      if (delta != event.end() && delta->is_object()) {
        (*delta)["kind"] = "paint_face";
        (*delta)["face"] = face;
        delta->erase("arguments");
        delta->erase("args");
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
