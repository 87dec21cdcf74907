#include "workspace/import_graph.h"

#include <algorithm>
#include <array>
#include <set>

#include "paths/path_rules.h"
#include "support/text.h"

namespace quorvex::workspace {
namespace {

constexpr std::array<std::string_view, 17> kImportExtensions = {
    ".ts",   ".tsx",  ".js",   ".jsx",  ".mjs", ".cjs",    ".mts", ".cts", ".css",
    ".scss", ".sass", ".less", ".json", ".vue", ".svelte", ".rs",  ".py",
};

std::string importer_folder(std::string_view importer) {
  std::string path = paths::forward_slashes(importer);
  while (!path.empty() && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::vector<std::string> segments(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string resolve_base(std::string_view folder, std::string_view specifier) {
  std::vector<std::string> stack = segments(folder);
  for (const std::string& segment : segments(paths::forward_slashes(specifier))) {
    if (segment == ".") continue;
    if (segment == "..") {
      if (!stack.empty()) stack.pop_back();
      continue;
    }
    stack.push_back(segment);
  }
  std::string base = "/";
  for (std::size_t i = 0; i < stack.size(); ++i) base += (i > 0 ? "/" : "") + stack[i];
  return base;
}

std::string_view last_slash_piece(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// ".ts" for "/src/a.ts"; empty without a dot or with only a leading one.
std::string importer_extension(std::string_view importer) {
  const std::string path = paths::forward_slashes(importer);
  const std::string_view piece = last_slash_piece(path);
  const std::size_t dot = piece.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return ascii_lower(piece.substr(dot));
}

std::vector<std::string> candidates(const std::string& base, std::string_view importer) {
  std::vector<std::string> out;
  const auto push = [&](std::string path) {
    if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(std::move(path));
  };
  push(base);
  const std::string_view piece = last_slash_piece(base);
  const bool names_extension = piece.size() > 1 && piece.find('.', 1) != std::string_view::npos;
  if (!names_extension) {
    std::vector<std::string> extensions;
    const std::string own = importer_extension(importer);
    if (std::find(kImportExtensions.begin(), kImportExtensions.end(), own) != kImportExtensions.end()) {
      extensions.push_back(own);
    }
    for (std::string_view extension : kImportExtensions) {
      if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) {
        extensions.emplace_back(extension);
      }
    }
    for (const std::string& extension : extensions) push(base + extension);
    for (const std::string& extension : extensions) push(base + "/index" + extension);
  }
  push(base + "/mod.rs");
  push(base + "/__init__.py");
  return out;
}

}  // namespace

Result<ImportGraph> resolve_file_imports(sqlite::Connection& db,
                                         const std::unordered_set<std::string>& indexed) {
  auto statement = db.prepare_kept("SELECT file_path, specifier FROM workspace_file_imports");
  if (!statement.ok()) return Err(statement.error());
  std::map<std::string, std::set<std::string>> imported_by;
  std::map<std::string, std::set<std::string>> imports;
  while (true) {
    auto row = statement->step();
    if (!row.ok()) return Err(row.error());
    if (!*row) break;
    const std::string importer = statement->column_text(0);
    const std::string specifier = trimmed(statement->column_text(1));
    if (specifier.empty()) continue;
    const std::string base = resolve_base(importer_folder(importer), specifier);
    for (const std::string& candidate : candidates(base, importer)) {
      if (!indexed.count(candidate)) continue;
      if (candidate != importer) {
        imported_by[candidate].insert(importer);
        imports[importer].insert(candidate);
      }
      break;
    }
  }
  ImportGraph graph;
  for (auto& [path, set] : imported_by) graph.imported_by[path].assign(set.begin(), set.end());
  for (auto& [path, set] : imports) graph.imports[path].assign(set.begin(), set.end());
  return graph;
}

}  // namespace quorvex::workspace
