#pragma once
// Widening a set of files in play (the seeds) by the files they import, as the
// index's import graph knows them: breadth first, at most 8 neighbours, and only
// through files that import at most 4 others. Blocking: run on the blocking pool.

#include <filesystem>
#include <string>
#include <vector>

#include "support/result.h"

namespace quorvex::workspace {

inline constexpr std::size_t kMaxImportNeighbours = 8;
inline constexpr std::size_t kMaxImportsToExpand = 4;

// The seeds (store form, blanks and repeats dropped) followed by the neighbours
// found, all as prompt paths. Without a store, or with nothing to return, the
// seeds as given.
Result<std::vector<std::string>> collect_import_neighbours(const std::filesystem::path& root,
                                                           const std::filesystem::path& store_file,
                                                           const std::vector<std::string>& seeds);

}  // namespace quorvex::workspace
