#include "workspace/import_neighbours.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <system_error>
#include <unordered_set>

#include "support/text.h"
#include "workspace/concern_index.h"
#include "workspace/import_graph.h"
#include "workspace/index_paths.h"
#include "workspace/index_store.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;

Result<std::vector<std::string>> collect_import_neighbours(const fs::path& root, const fs::path& store_file,
                                                           const std::vector<std::string>& seeds) {
  if (seeds.empty()) return std::vector<std::string>{};
  std::error_code error;
  const fs::file_status status = fs::status(store_file, error);
  if (error || !fs::exists(status)) return seeds;

  auto opened = open_workspace_blocks_db(store_file);
  if (!opened.ok()) return Err(opened.error());
  sqlite::Connection& db = *opened;
  // The tables, the files and their imports, all of one state of the store.
  std::optional<sqlite::Transaction> reading;
  if (auto begun = begin_concern_read(db, reading); !begun.ok()) return Err(begun.error());
  std::unordered_set<std::string> known;
  {
    auto statement = db.prepare("SELECT file_path FROM workspace_file_concern");
    if (!statement.ok()) return Err(statement.error());
    while (true) {
      auto row = statement->step();
      if (!row.ok()) return Err(row.error());
      if (!*row) break;
      known.insert(statement->column_text(0));
    }
  }
  auto graph = resolve_file_imports(db, known);
  if (!graph.ok()) return Err(graph.error());
  reading.reset();

  std::vector<std::string> kept;
  std::unordered_set<std::string> seen;
  for (const std::string& seed : seeds) {
    std::string path = trimmed(seed);
    if (path.empty()) continue;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.front() != '/') path.insert(path.begin(), '/');
    if (seen.insert(path).second) kept.push_back(std::move(path));
  }
  std::vector<std::string> found;
  std::deque<std::string> queue(kept.begin(), kept.end());
  while (!queue.empty() && found.size() < kMaxImportNeighbours) {
    const std::string entry = std::move(queue.front());
    queue.pop_front();
    const auto imports = graph->imports.find(entry);
    if (imports == graph->imports.end() || imports->second.size() > kMaxImportsToExpand) continue;
    for (const std::string& neighbour : imports->second) {
      if (!known.count(neighbour) || !seen.insert(neighbour).second) continue;
      found.push_back(neighbour);
      queue.push_back(neighbour);
      if (found.size() >= kMaxImportNeighbours) break;
    }
  }
  std::vector<std::string> result;
  for (const std::vector<std::string>* list : {&kept, &found}) {
    for (const std::string& path : *list) {
      std::string prompt = to_prompt_path(root, path);
      if (!trim_white_space(prompt).empty()) result.push_back(std::move(prompt));
    }
  }
  if (result.empty()) return seeds;
  return result;
}

}  // namespace quorvex::workspace
