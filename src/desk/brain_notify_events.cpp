#include "desk/brain_notify_events.h"

#include <utility>

#include "desk/desk_chats.h"

namespace quorvex::desk {

Json member_or(const Json& object, const char* key, Json fallback) {
  if (object.is_object()) {
    auto found = object.find(key);
    if (found != object.end()) return *found;
  }
  return fallback;
}

void emit_thread_body_changed(ports::EventSink& events, const char* action, const std::string& thread_id,
                              Json thread, Json feed, std::optional<Json> rewound_message) {
  Json payload = Json::object();
  payload["action"] = action;
  payload["threadId"] = thread_id;
  payload["thread"] = std::move(thread);
  payload["feed"] = std::move(feed);
  if (rewound_message) payload["rewoundMessage"] = std::move(*rewound_message);
  (void)events.emit(kBrainNotifyEvent, payload);
}

void emit_thread_body_changed(ports::EventSink& events, const char* action, const std::string& thread_id,
                              const Json& answer, bool with_rewound) {
  std::optional<Json> rewound;
  if (with_rewound) rewound = member_or(answer, "rewoundMessage", nullptr);
  emit_thread_body_changed(events, action, thread_id, member_or(answer, "thread", nullptr),
                           member_or(answer, "feed", Json::array()), std::move(rewound));
}

void emit_thread_meta_updated(ports::EventSink& events, const Result<Json>& outcome) {
  Json payload = Json::object();
  payload["action"] = "thread_meta_updated";
  payload["thread"] = outcome.ok() ? Json{{"Ok", outcome.value()}} : Json{{"Err", outcome.error()}};
  (void)events.emit(kBrainNotifyEvent, payload);
}

void emit_threads_deleted(ports::EventSink& events, const std::vector<std::string>& thread_ids) {
  Json payload = Json::object();
  payload["action"] = "threads_deleted";
  Json ids = Json::array();
  for (const std::string& id : thread_ids) ids.push_back(id);
  payload["threadIds"] = std::move(ids);
  (void)events.emit(kBrainNotifyEvent, payload);
}

}  // namespace quorvex::desk
