#pragma once
// Opening the application-wide snippet library `snippets.sqlite` in the shell's data folder. Every
// snippet command and snippet tool call opens its own connection and closes it at its end.

#include <filesystem>

#include "shell/app.h"
#include "store/sqlite.h"
#include "support/result.h"

namespace quorvex::snippets {

inline constexpr const char* kSnippetsDbFileName = "snippets.sqlite";

// Creates `folder` when missing, opens (or makes) `snippets.sqlite` in it with a rollback journal and
// a busy time-out of 5000 ms, and puts the schema in place.
Result<store::Connection> open_snippets_db_in(const std::filesystem::path& folder);

// The same in the application's data folder.
Result<store::Connection> open_snippets_db(const shell::App& app);

}  // namespace quorvex::snippets
