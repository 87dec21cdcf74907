#pragma once
// The workspace index store, "workspace-blocks.sqlite" in a workspace's brain
// folder: one row per indexed source file (workspace_source_files), the
// store-wide records (workspace_meta: "schema" and "index_generation") and the
// concern-index tables (concern_index.h). The store is a cache of the folder:
// one that is not current (another schema, tables of an older layout, paths in
// the older absolute form, a build of another root) is deleted and built anew.
// Every operation opens its own connection and blocks on disk and SQLite: run
// it on the blocking pool.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::workspace {

inline constexpr std::int64_t kIndexSchemaVersion = 15;
inline constexpr std::string_view kIndexSource = "vantor_desktop_blocks";

// "c_" and the 32-bit FNV-1a hash of the bytes as 8 lower-case hex digits.
std::string short_hash(std::string_view bytes);

// Creates the parent folders, opens (or makes) the file with foreign keys on,
// WAL (its log files kept between opens) and a 5000 ms busy time-out.
Result<sqlite::Connection> open_workspace_blocks_db(const std::filesystem::path& store_file);
// The same for a file the caller has seen; creates no folders.
Result<sqlite::Connection> open_workspace_blocks_db_light(const std::filesystem::path& store_file);

// The schema pass: user_version 14, the older block tables dropped, the file and
// meta tables and the concern tables created when missing, the "schema" record
// written. Runs inside the caller's transaction when there is one.
Status ensure_workspace_index_schema(sqlite::Connection& db);

Result<bool> workspace_table_exists(sqlite::Connection& db, std::string_view table);

// The "index_generation" record: none when missing, NULL or not JSON.
Result<std::optional<Json>> read_index_generation(sqlite::Connection& db);
// Records a full build of `root` whose indexed files are `manifest` (store paths, in build order).
Status write_index_generation(sqlite::Connection& db, const std::filesystem::path& root,
                              const std::vector<std::string>& manifest);
// Whether a generation record describes a ready build of this root by this schema.
bool index_generation_matches(const std::optional<Json>& value, const std::filesystem::path& root);

// Whether the existing store can be kept for `root`; an error only when the
// store cannot be opened or read at all.
Result<bool> is_workspace_index_current(const std::filesystem::path& root,
                                        const std::filesystem::path& store_file);

// Deletes the store file with its write-ahead log files and its "sqlite.tmp"
// sibling; missing files are no error.
Status remove_store_files(const std::filesystem::path& store_file);
// Deletes the store when it is there and not current for `root`.
Status discard_stale_store(const std::filesystem::path& root, const std::filesystem::path& store_file);

}  // namespace quorvex::workspace
