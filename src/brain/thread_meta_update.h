#pragma once
// In-place changes of one thread row that leave its turns alone: the window's partial
// thread update, the binding of a thread to an Roduzazed job and the job's record kept on it,
// and the shallow merge of JSON objects both of them (and the whiteboard tombstone) use.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brain/history_store.h"
#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// Updates the columns named by the keys of `thread` (a partial thread object with a string
// `id`), merging `metadata` into the stored metadata one level deep. Gives the reloaded
// thread, or a copy of `thread` when no row has its id. With `queued_sends_base` (the keys of
// the queued messages the writer had seen), a written `queuedSends` keeps after the writer's own
// entries every kept entry whose key the writer had not seen: one queued from elsewhere meanwhile.
Result<Json> update_thread_meta(HistoryStore& store, const Json& thread,
                                const std::optional<std::vector<std::string>>& queued_sends_base = std::nullopt);

// Writes `roduzazedJobId` = job_id and `roduzazedSlot` = slot into the thread's metadata and
// touches `updated_at`, on the caller's connection (and transaction, if any). false when the
// trimmed id is blank or has no row. The caller trims `job_id`.
Result<bool> stamp_thread_roduzazed_job(sqlite::Connection& connection, std::string_view thread_id,
                                        std::string_view job_id, std::string_view slot);

// The metadata key under which a job's coding threads keep the job's latest record (the job table's
// entry as the windows list it), so that a finished or paused run is found again after a restart.
inline constexpr std::string_view kRoduzazedRunKey = "roduzazedRun";

// The metadata key under which a chat keeps the messages its user queued behind the running turn
// (the window writes them), so that a reload or a restart finds them again.
inline constexpr std::string_view kQueuedSendsKey = "queuedSends";

// Puts `entry` at the end of the thread's kept queue (its metadata's `queuedSends`) in one write
// transaction, so that a message queued from outside the window is kept before anyone is told it
// waits; an entry whose `key` the queue already holds is not added twice. false when no row has
// the trimmed id. `updated_at` is left alone: a queued message does not make the chat newer.
Result<bool> append_queued_send(HistoryStore& store, std::string_view thread_id, const Json& entry);

// Writes `roduzazedRun` = run into the thread's metadata when the thread is stamped with the job
// (its `roduzazedJobId` is `job_id`, blanks around either aside), and touches `updated_at`; false when
// it is not, or has no row. On the caller's connection.
Result<bool> record_thread_roduzazed_run(sqlite::Connection& connection, std::string_view thread_id,
                                         std::string_view job_id, const Json& run);

// Both objects: the base with every key of the patch set (null stays null, nested objects are
// replaced whole). Otherwise a copy of the patch.
Json merge_object_keys(const Json& base, const Json& patch);

}  // namespace quorvex::brain
