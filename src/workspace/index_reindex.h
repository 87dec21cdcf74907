#pragma once
// Keeping the workspace index current between full builds, one path at a time:
// after the app writes, moves or deletes files, after the folder watcher reports
// changes, and when a tool finds a file's row missing or stale. Each call opens
// its own connection and does its work in one transaction; callers that write
// hold the workspace's index lock around it. Blocking: run on the blocking pool.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "paths/rooted_path.h"
#include "sqlite/sqlite.h"
#include "support/result.h"

namespace quorvex::workspace {

// Brings the index in line with whatever is now at `path` (a file, a folder or
// nothing). The store path of the file when the path named an indexable file;
// none for a folder (walked), a path that is gone, ignored or not indexable
// (its rows removed).
Result<std::optional<std::string>> reindex_workspace_path(const std::filesystem::path& root,
                                                          const std::filesystem::path& store_file,
                                                          std::string_view path, bool skip_ignore_rules);

// The same for a path the app's own file work resolved already: its text is the store path.
Result<std::optional<std::string>> reindex_workspace_path(const std::filesystem::path& root,
                                                          const std::filesystem::path& store_file,
                                                          const paths::RootedPath& path, bool skip_ignore_rules);

// Drops the path and everything below it from the index.
Status remove_workspace_path_from_index(const std::filesystem::path& root,
                                        const std::filesystem::path& store_file, std::string_view path);
// The same for a path resolved already.
Status remove_workspace_path_from_index(const std::filesystem::path& root,
                                        const std::filesystem::path& store_file, const paths::RootedPath& path);

// Removes the rows of the path and of every path below it (exactly: "%" and "_"
// in the path are plain characters, letter case counts), and the row of its
// absolute form that older stores kept. Inside the caller's transaction.
Status delete_indexed_rows_under(sqlite::Connection& db, const std::filesystem::path& root,
                                 std::string_view path);

// Removes one file's concern entries, then its row.
Status delete_index_row(sqlite::Connection& db, std::string_view store_path);

// The text with "\", "%" and "_" escaped by "\" for a LIKE ... ESCAPE '\' pattern.
std::string escape_like(std::string_view text);

}  // namespace quorvex::workspace
