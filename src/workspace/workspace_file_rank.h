#pragma once
// The files that matter for a text, for the workspace map and the window's
// likely-relevant-files list: a core of the best concern-ranked code files, the
// files they import and the files that import them, topped up from the ranking,
// a short list of related stylesheets, and the files the text names pinned in
// front. Blocking: run on the blocking pool.

#include <filesystem>
#include <string_view>

#include "support/result.h"
#include "workspace/concern_snapshot_cache.h"
#include "workspace/ranked_files.h"

namespace quorvex::workspace {

// How many core entries the ranking itself fills before imports get their turn:
// all of a limit below 5, else the limit less two fifths (15 -> 9, 20 -> 12, 40 -> 24).
std::size_t ranked_base_count(std::size_t total);

// A limit of 0 means 15; at most 40 files come from the ranking (pinned ones may add more). What the
// ranking reads of the store is kept in `snapshots`.
Result<RankedFiles> rank_workspace_files(ConcernSnapshotCache& snapshots, const std::filesystem::path& root,
                                         const std::filesystem::path& store_file, std::string_view query,
                                         std::size_t limit);

}  // namespace quorvex::workspace
