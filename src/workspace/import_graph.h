#pragma once
// The import graph of a workspace, resolved from the import specifiers the
// concern index stored: "./utils" written in /src/a.ts names /src/utils.ts (or
// /src/utils/index.ts, ...) when the index knows that file.

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "sqlite/sqlite.h"
#include "support/result.h"

namespace quorvex::workspace {

struct ImportGraph {
  // For each imported file, the files that import it; for each importing file,
  // the files it imports. Lists are distinct and sorted by bytes; a path is a key
  // only with at least one edge in that direction.
  std::map<std::string, std::vector<std::string>> imported_by;
  std::map<std::string, std::vector<std::string>> imports;
};

// Resolves every stored specifier against the importer's folder and the
// extensions tried for a specifier without one; only paths in `indexed` are
// targets, and a file never imports itself.
Result<ImportGraph> resolve_file_imports(sqlite::Connection& db,
                                         const std::unordered_set<std::string>& indexed);

}  // namespace quorvex::workspace
