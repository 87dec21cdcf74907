#pragma once
// The threads of an Roduzazed job belong together: a unit's threads are bound to their job
// (slots "a" and "b" in the thread metadata) and keep the job's latest record, a set of thread
// ids is widened to every thread of the same jobs, and units are archived with all their job's
// threads.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "brain/history_store.h"
#include "records/stored/brain_thread_args.h"
#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// Stamps `thread_id` with slot "a" and, when it differs, `thread_id_b` with slot "b". Gives the
// trimmed ids whose metadata was written; a blank job id touches nothing.
Result<std::vector<std::string>> bind_unit_threads(sqlite::Connection& connection, std::string_view job_id,
                                                   std::string_view thread_id, std::string_view thread_id_b);

// Keeps the job's record (`run`) on the unit's threads that are stamped with the job; gives the
// trimmed ids written. A blank job id touches nothing.
Result<std::vector<std::string>> record_unit_run(sqlite::Connection& connection, std::string_view job_id,
                                                 std::string_view thread_id, std::string_view thread_id_b,
                                                 const Json& run);

// The given ids (trimmed, blank and repeated ones dropped, order kept), then every other thread
// whose `roduzazedJobId` is the job of one of them (jobs in first-seen order, threads in row order).
Result<std::vector<std::string>> expand_job_threads(sqlite::Connection& connection,
                                                    const std::vector<std::string>& thread_ids);

// Binds, checks and archives unit by unit; gives the archived ids, each once.
Result<std::vector<std::string>> archive_roduzazed_units(
    HistoryStore& store, const std::vector<records::stored::RoduzazedUnitBind>& units,
    std::string_view updated_at, const std::set<std::string>& running_job_ids);

}  // namespace quorvex::brain
