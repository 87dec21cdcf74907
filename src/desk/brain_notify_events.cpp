#include "desk/brain_notify_events.h"

#include <utility>

#include "brain/brain_notices.h"
#include "desk/desk_chats.h"
#include "records/record_json.h"

namespace quorvex::desk {

Json member_or(const Json& object, const char* key, Json fallback) {
  if (object.is_object()) {
    auto found = object.find(key);
    if (found != object.end()) return *found;
  }
  return fallback;
}

void emit_thread_body_changed(ports::EventSink& events, BodyChange change, const std::string& thread_id,
                              Json thread, Json feed, std::optional<Json> rewound_message) {
  const Json payload =
      change == BodyChange::kTruncated
          ? records::to_json_value(brain::ThreadTruncatedNotice{
                {}, thread_id, std::move(thread), std::move(feed), std::move(rewound_message)})
          : records::to_json_value(brain::ThreadBodyUpdatedNotice{{}, thread_id, std::move(thread), std::move(feed)});
  (void)events.emit(kBrainNotifyEvent, payload);
}

void emit_thread_body_changed(ports::EventSink& events, BodyChange change, const std::string& thread_id,
                              const Json& answer, bool with_rewound) {
  std::optional<Json> rewound;
  if (with_rewound) rewound = member_or(answer, "rewoundMessage", nullptr);
  emit_thread_body_changed(events, change, thread_id, member_or(answer, "thread", nullptr),
                           member_or(answer, "feed", Json::array()), std::move(rewound));
}

void emit_thread_meta_updated(ports::EventSink& events, const Json& thread) {
  (void)events.emit(kBrainNotifyEvent, records::to_json_value(brain::ThreadMetaUpdatedNotice{{}, thread}));
}

void emit_threads_deleted(ports::EventSink& events, const std::vector<std::string>& thread_ids) {
  (void)events.emit(kBrainNotifyEvent, records::to_json_value(brain::ThreadsDeletedNotice{{}, thread_ids}));
}

}  // namespace quorvex::desk
