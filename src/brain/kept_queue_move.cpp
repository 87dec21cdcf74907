#include "brain/kept_queue_move.h"

#include <string>
#include <utility>

#include "brain/queued_send_taking.h"
#include "brain/thread_load.h"
#include "brain/thread_meta_update.h"
#include "brain/thread_save.h"
#include "records/stored/brain_thread_args.h"
#include "support/text.h"

namespace quorvex::brain {
namespace {

const Json* kept_queue_of(const Json& thread) {
  const auto metadata = thread.find("metadata");
  if (metadata == thread.end() || !metadata->is_object()) return nullptr;
  const auto queue = metadata->find(std::string(kQueuedSendsKey));
  if (queue == metadata->end() || !queue->is_array() || queue->empty()) return nullptr;
  return &*queue;
}

// The thread row without its turns, as a client writes a thread.
Json thread_without_turns(Json thread) {
  if (thread.is_object()) thread.erase("turns");
  return thread;
}

}  // namespace

Status move_kept_queue(HistoryStore& from, HistoryStore& to, std::string_view thread_id, KeptQueueMove how) {
  const std::string id = trimmed(thread_id);
  if (id.empty() || &from == &to) return {};
  auto left = load_stored_thread(from, id);
  if (!left.ok()) return Err(left);
  if (!left->has_value()) return {};
  const Json* queue = kept_queue_of(**left);
  if (queue == nullptr) return {};
  Json waiting = Json::array();
  for (const Json& entry : *queue) {
    const std::string_view key = queued_send_key_of(entry);
    if (key.empty() || !to.is_queued_send_taken(key)) waiting.push_back(entry);
  }

  auto there = load_stored_thread(to, id);
  if (!there.ok()) return Err(there);
  if (!there->has_value()) {
    records::stored::UpsertThreadArgs args;
    args.thread = thread_without_turns(**left);
    args.thread["metadata"][std::string(kQueuedSendsKey)] = waiting;
    if (Status written = save_brain_state(to, args); !written.ok()) return written;
  } else if (how == KeptQueueMove::kCopy) {
    auto written = update_thread_meta(to, Json{{"id", id}, {"metadata", {{std::string(kQueuedSendsKey), waiting}}}});
    if (!written.ok()) return Err(written);
  } else {
    for (const Json& entry : waiting) {
      auto appended = append_queued_send(to, id, entry);
      if (!appended.ok()) return Err(appended);
    }
  }
  if (how == KeptQueueMove::kCopy) return {};
  auto cleared = update_thread_meta(from, Json{{"id", id}, {"metadata", {{std::string(kQueuedSendsKey), Json::array()}}}});
  if (!cleared.ok()) return Err(cleared);
  return {};
}

}  // namespace quorvex::brain
