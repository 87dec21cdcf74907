#pragma once
// The payloads of the brain notify event (brain_notify_event.h) that tell of a thread: each is told apart by
// its `action`. A thread made in a folder, its title or other metadata saved (the thread as saved), its
// status changed, its body rewritten or cut back to an earlier message (with its feed as it now reads),
// threads deleted. The notices of a store
// set aside and of threads a Roduzazed job took are beside their writers (store_set_aside_event.h,
// orchestrator/table/thread_stamping.h).

#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "records/word.h"
#include "support/json.h"

namespace quorvex::brain {

struct ThreadCreatedNotice {
  records::Word<"thread_created"> action;
  Json thread;
  std::string folder;  // empty for the unbound store
};

struct ThreadMetaUpdatedNotice {
  records::Word<"thread_meta_updated"> action;
  Json thread;
};

// `thread_id` first of `thread_ids`.
struct ThreadStatusChangedNotice {
  records::Word<"thread_status_changed"> action;
  std::string thread_id;
  std::vector<std::string> thread_ids;
  std::string status;
  std::string updated_at;
};

struct ThreadBodyUpdatedNotice {
  records::Word<"thread_body_updated"> action;
  std::string thread_id;
  std::optional<Json> thread;  // null when the store gave none
  Json feed;
};

// A rewind: the message it went back to, null when the store named none.
struct ThreadTruncatedNotice {
  records::Word<"thread_truncated"> action;
  std::string thread_id;
  std::optional<Json> thread;  // null when the store gave none
  Json feed;
  std::optional<Json> rewound_message;  // left out by a rewind that did not ask for it
};

struct ThreadsDeletedNotice {
  records::Word<"threads_deleted"> action;
  std::vector<std::string> thread_ids;
};

const records::RecordDescription<ThreadCreatedNotice>& describe(records::Tag<ThreadCreatedNotice>);
const records::RecordDescription<ThreadMetaUpdatedNotice>& describe(records::Tag<ThreadMetaUpdatedNotice>);
const records::RecordDescription<ThreadStatusChangedNotice>& describe(records::Tag<ThreadStatusChangedNotice>);
const records::RecordDescription<ThreadBodyUpdatedNotice>& describe(records::Tag<ThreadBodyUpdatedNotice>);
const records::RecordDescription<ThreadTruncatedNotice>& describe(records::Tag<ThreadTruncatedNotice>);
const records::RecordDescription<ThreadsDeletedNotice>& describe(records::Tag<ThreadsDeletedNotice>);

}  // namespace quorvex::brain
