#pragma once
// Telling every window how a workspace's threads changed: the brain notify event
// ("vantor://desktop-brain-notify") with one payload per kind of change. Emitting never fails the
// caller. (Thread creation and status changes: desk/desk_chats.h.)

#include <optional>
#include <string>
#include <vector>

#include "ports/event_sink.h"
#include "support/json.h"

namespace quorvex::desk {

// How a thread's body changed: rewritten ("thread_body_updated") or cut back to an earlier message
// ("thread_truncated").
enum class BodyChange { kUpdated, kTruncated };

// {"action","threadId","thread","feed"} and, after a rewind, "rewoundMessage" (brain/brain_notices.h): a
// thread whose body changed, with its feed as it now reads. Only a rewind carries its message.
void emit_thread_body_changed(ports::EventSink& events, BodyChange change, const std::string& thread_id,
                              Json thread, Json feed, std::optional<Json> rewound_message = std::nullopt);

// The same from a store answer {"thread", "feed", "rewoundMessage"}: absent members give null, an
// empty feed and (with `with_rewound`) a null rewound message.
void emit_thread_body_changed(ports::EventSink& events, BodyChange change, const std::string& thread_id,
                              const Json& answer, bool with_rewound);

// {"action":"thread_meta_updated","thread": <the thread as saved>}
void emit_thread_meta_updated(ports::EventSink& events, const Json& thread);

// {"action":"threads_deleted","threadIds"}
void emit_threads_deleted(ports::EventSink& events, const std::vector<std::string>& thread_ids);

// The value of `key` in an object, or `fallback` when it is absent.
Json member_or(const Json& object, const char* key, Json fallback);

}  // namespace quorvex::desk
