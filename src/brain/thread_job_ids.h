#pragma once
// The Roduzazed job a thread belongs to: the `roduzazedJobId` string of the
// thread's stored metadata object.

#include <optional>
#include <string>
#include <string_view>

#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// The trimmed non-blank `roduzazedJobId` string of the metadata text; nothing
// for absent or unreadable text, a missing, non-string or blank member.
std::optional<std::string> roduzazed_job_id_from_metadata(const std::optional<std::string>& metadata_json);

// The same for metadata already parsed.
std::optional<std::string> roduzazed_job_id_of(const Json& metadata);

// The job id of the thread's stored metadata; nothing when the row is missing
// or its metadata NULL; the database error text otherwise. The id is bound unchanged.
Result<std::optional<std::string>> load_thread_roduzazed_job_id(sqlite::Connection& connection,
                                                                std::string_view thread_id);

}  // namespace quorvex::brain
