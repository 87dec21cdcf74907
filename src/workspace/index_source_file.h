#pragma once
// Bringing one file's row of the workspace index (and its concern entries) up to
// date, on the caller's connection inside the caller's transaction. An unchanged
// file (same content fingerprint) is not written again; a file above 2 MiB is
// recorded by name only; a file with a binary extension is skipped.

#include <filesystem>
#include <optional>
#include <string>

#include "sqlite/sqlite.h"
#include "support/result.h"
#include "workspace/concern_index.h"

namespace quorvex::workspace {

// The file's store path when it is indexed (written or already current), none
// when it was skipped, or the error ("prefix not found" for a file outside the
// root, the system's or the database's text otherwise). With a batch the file's
// token rows wait in it (see index_file_concerns).
Result<std::optional<std::string>> index_source_file(sqlite::Connection& db,
                                                     const std::filesystem::path& root,
                                                     const std::filesystem::path& file,
                                                     ConcernTokenBatch* batch = nullptr);

}  // namespace quorvex::workspace
