#pragma once
// The concern-ranked file list for a question, with the files the question names
// pinned in front. Without a store the list is empty. Blocking: run on the
// blocking pool. Pinning reindexes the named files without the index lock.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "support/result.h"
#include "workspace/concern_snapshot_cache.h"
#include "workspace/ranked_files.h"

namespace quorvex::workspace {

// 15 ranked files for a limit of 0, never more than 40.
inline constexpr std::size_t kDefaultRankedLimit = 15;
inline constexpr std::size_t kMaxRankedLimit = 40;

// The lookup keeps what it reads of the store in `snapshots`.
Result<RankedFiles> list_concern_ranked_files(ConcernSnapshotCache& snapshots, const std::filesystem::path& root,
                                              const std::filesystem::path& store_file, std::string_view query,
                                              std::size_t limit);

// Puts in front of `files.core` every existing workspace file that the query
// names (a word "parser" also tries parser.md, parser.ts, ...), unless the list
// holds it already in any letter case; pinned files carry kPinnedFileScore and
// are counted against no limit.
void pin_mentioned_files(const std::filesystem::path& root, const std::filesystem::path& store_file,
                         std::string_view query, RankedFiles& files);

struct RankedFilesWithCount {
  RankedFiles files;
  std::int64_t indexed_file_count = 0;
};

// The ranked list plus the number of indexed files (0 without a store or when counting fails).
Result<RankedFilesWithCount> find_files_with_index_count(ConcernSnapshotCache& snapshots,
                                                         const std::filesystem::path& root,
                                                         const std::filesystem::path& store_file,
                                                         std::string_view query, std::size_t limit);

}  // namespace quorvex::workspace
