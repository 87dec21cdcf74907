#pragma once
// Deleting, archiving and restoring a set of threads: the chosen threads plus every thread
// that shares an Roduzazed job with one of them. A set with a thread of a live job is refused
// with "Pause the run before <deleting|archiving|unarchiving> it.".

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "brain/history_store.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// Binds the job (when given) to the first chosen thread (slot "a") and `thread_id_b` (slot "b"),
// then deletes the thread set with its turns, events, traces and mutation-ledger records, notes
// its ids as deleted (deleted_threads.h), and stores `tab_thread_map` when given; all in one
// transaction. Gives the thread set.
Result<std::vector<std::string>> delete_brain_threads(HistoryStore& store,
                                                      const std::vector<std::string>& thread_ids,
                                                      const std::optional<Json>& tab_thread_map,
                                                      std::string_view roduzazed_job_id,
                                                      std::string_view thread_id_b,
                                                      const std::set<std::string>& live_job_ids);

// The thread of a chat whose folder changed, taken out of the store it left as a deletion takes it,
// but not noted as deleted: the chat lives on in the store of its new folder and may come back here.
Status remove_moved_thread(HistoryStore& store, std::string_view thread_id);

// Writes status "archived" (or "active" when `unarchive`) and `updated_at` on the thread set
// of `thread_id`. Gives the ids written (ids without a row included).
Result<std::vector<std::string>> set_thread_archive_status(HistoryStore& store,
                                                           std::string_view thread_id,
                                                           std::string_view thread_id_b,
                                                           std::string_view roduzazed_job_id, bool unarchive,
                                                           std::string_view updated_at,
                                                           const std::set<std::string>& live_job_ids);

}  // namespace quorvex::brain
