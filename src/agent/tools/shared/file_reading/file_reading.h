#pragma once
// Inspecting one path of a workspace read: the path is confined to its root
// folder through the path jail (".." and symbolic links followed before it is
// judged, then opened beneath the root's descriptor), lockfiles and files above
// 2 MiB are named without being loaded, and the root's index row of the file is
// brought up to date before the file's record is made. Blocking: run it on the
// blocking pool.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "sqlite/sqlite.h"
#include "support/result.h"
#include "agent/tools/shared/file_reading/reading_records.h"
#include "workspace/index_row_reads.h"
#include "workspace/workspace_index_locks.h"

namespace quorvex::tools {

// The inspection record of `path` under `root`, whose index store is `index_path`; `workspace_root`
// is the chat's main folder (paths given absolutely under it are shown relative to it). Fails with
// "Path cannot escape the workspace." for a path that leaves the root (by "..", or by a link that
// leads outside), and with the read, database or reindex error. A missing path or a folder is a
// miss record, not an error.
Result<FileReadingRecord> read_workspace_file_record(workspace::WorkspaceIndexLocks& locks,
                                    const std::filesystem::path& index_path, std::string_view path,
                                    const std::filesystem::path& root,
                                    const std::filesystem::path& workspace_root);

// The index row of a file by its prompt path and its slash path: exact matches first, then the
// shortest stored path that ends in either, then the path joined to the root. A failed lookup
// counts as no row.
std::optional<workspace::FileLookupRow> find_index_row(sqlite::Connection& db,
                                                       const std::filesystem::path& root,
                                                       std::string_view prompt_path,
                                                       std::string_view slash_path);

// The slash form of a requested path: trimmed, "\" as "/", leading and trailing slashes dropped
// and one "/" put in front; "" and "." give "/".
std::string inspection_slash_path(std::string_view path);

}  // namespace quorvex::tools
