#pragma once
// In-place changes of one thread row that leave its turns alone: the window's partial
// thread update, the binding of a thread to an Roduzazed job, and the shallow merge of
// JSON objects both of them (and the whiteboard tombstone) use.

#include <filesystem>
#include <string_view>

#include "brain/history_store.h"
#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// Updates the columns named by the keys of `thread` (a partial thread object with a string
// `id`), merging `metadata` into the stored metadata one level deep. Gives the reloaded
// thread, or a copy of `thread` when no row has its id.
Result<Json> update_thread_meta(HistoryStore& store, const Json& thread);

// Writes `roduzazedJobId` = job_id and `roduzazedSlot` = slot into the thread's metadata and
// touches `updated_at`, on the caller's connection (and transaction, if any). false when the
// trimmed id is blank or has no row. The caller trims `job_id`.
Result<bool> stamp_thread_roduzazed_job(sqlite::Connection& connection, std::string_view thread_id,
                                        std::string_view job_id, std::string_view slot);

// Both objects: the base with every key of the patch set (null stays null, nested objects are
// replaced whole). Otherwise a copy of the patch.
Json merge_object_keys(const Json& base, const Json& patch);

}  // namespace quorvex::brain
