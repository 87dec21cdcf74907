#include "agent/turn/live_reads/running_wait_cards.h"

#include <optional>
#include <set>
#include <string>

#include "agent/core/round/wait_cards.h"
#include "agent/turn/faces/round_faces.h"

namespace quorvex::turn {
namespace {

std::string text_of(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool has_wait_words(const Json& object) {
  return object.is_object() && tools::is_wait_card_text(text_of(object, "error"));
}

const Json& arguments_of(const Json& object) {
  static const Json kNone = Json::object();
  const auto found = object.find("args");
  return found != object.end() && found->is_object() ? *found : kNone;
}

// Where the item stands in its thread's feed, which its face does not say.
constexpr const char* kPlaceKeys[] = {"createdAt", "eventIndex", "threadId", "turnId", "turnOrdinal"};

}  // namespace

void show_wait_card_running(Json& item) {
  if (!has_wait_words(item) || text_of(item, "type") != "tool") return;
  std::optional<Json> face = painted_call_face(text_of(item, "id"), text_of(item, "name"), arguments_of(item));
  if (!face) {
    // A call the window paints no face for still reads as running.
    item.erase("error");
    item.erase("result");
    item["status"] = "running";
    return;
  }
  for (const char* key : kPlaceKeys)
    if (const auto held = item.find(key); held != item.end()) (*face)[key] = *held;
  item = std::move(*face);
}

void show_wait_events_running(Json& events) {
  if (!events.is_array()) return;
  std::set<std::string> waiting;
  for (const Json& event : events)
    if (text_of(event, "type") == "tool_result" && has_wait_words(event)) waiting.insert(text_of(event, "toolCallId"));
  if (waiting.empty()) return;
  Json kept = Json::array();
  for (Json& event : events) {
    const std::string type = text_of(event, "type");
    if (type == "tool_result" && has_wait_words(event)) continue;
    if (type == "tool_call" && waiting.contains(text_of(event, "toolCallId"))) {
      event["status"] = "running";
      if (std::optional<Json> face = painted_call_face(text_of(event, "toolCallId"), text_of(event, "name"),
                                                       arguments_of(event))) {
        const std::string label = text_of(*face, "label");
        event["label"] = label;
        if (auto metadata = event.find("metadata"); metadata != event.end() && metadata->is_object())
          (*metadata)["label"] = label;
      }
    }
    kept.push_back(std::move(event));
  }
  events = std::move(kept);
}

}  // namespace quorvex::turn
