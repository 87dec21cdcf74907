#include "workspace/index_reindex.h"

#include <iterator>
#include <system_error>
#include <vector>

#include "workspace/concern_index.h"
#include "workspace/index_build.h"
#include "workspace/index_file_policy.h"
#include "workspace/index_paths.h"
#include "workspace/index_source_file.h"
#include "workspace/index_store.h"
#include "workspace/workspace_ignore.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;
namespace {

using MaybePath = std::optional<std::string>;

std::string_view without_leading_slashes(std::string_view text) {
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  return text;
}

// The store path with "." and ".." segments resolved (the guard has refused a
// path that climbs above the root).
std::string normal_store_path(std::string_view store_path) {
  std::string normal = fs::path(without_leading_slashes(store_path)).lexically_normal().generic_string();
  while (!normal.empty() && normal.back() == '/') normal.pop_back();
  if (normal == ".") normal.clear();
  return to_store_path(normal);
}

// Runs `work` inside a write transaction on a fresh connection with the schema in place.
template <class T, class Work>
Result<T> in_store_transaction(const fs::path& store_file, Work work) {
  auto opened = open_workspace_blocks_db(store_file);
  if (!opened.ok()) return Err(opened.error());
  sqlite::Connection& db = *opened;
  sqlite::Transaction transaction(db, sqlite::TransactionMode::kImmediate);
  if (!transaction.begun().ok()) return Err(transaction.begun().error());
  if (auto schema = ensure_workspace_index_schema(db); !schema.ok()) return Err(schema.error());
  Result<T> outcome = work(db);
  if (!outcome.ok()) return outcome;  // rolled back as the transaction ends
  if (auto committed = transaction.commit(); !committed.ok()) return Err(committed.error());
  return outcome;
}

// True when a folder on the way from the root to the target is a link: what
// lies behind it is outside the walk (and maybe outside the workspace).
bool passes_through_link(const fs::path& root, std::string_view relative) {
  fs::path at = root;
  const fs::path parts(relative);
  for (auto part = parts.begin(); part != parts.end(); ++part) {
    if (std::next(part) == parts.end()) break;
    at /= *part;
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(at, error))) return true;
  }
  return false;
}

Result<MaybePath> remove_under(sqlite::Connection& db, const fs::path& root, const std::string& store_path) {
  if (auto removed = delete_indexed_rows_under(db, root, store_path); !removed.ok())
    return Err(removed.error());
  return MaybePath{};
}

// Brings the index in line with what is at the store path ("/src/a.ts", clean).
Result<MaybePath> reindex_store_path(const fs::path& root, const fs::path& store_file, const std::string& store_path,
                                     bool skip_ignore_rules) {
  const std::string_view relative = without_leading_slashes(store_path);
  const fs::path target = relative.empty() ? root : root / fs::path(relative);
  return in_store_transaction<MaybePath>(store_file, [&](sqlite::Connection& db) -> Result<MaybePath> {
    std::error_code error;
    if (passes_through_link(root, relative)) return remove_under(db, root, store_path);
    const fs::file_status status = fs::symlink_status(target, error);
    const bool is_folder = fs::is_directory(status);
    if (!skip_ignore_rules) {
      const WorkspaceIgnore ignore = load_workspace_ignore(root);
      if (is_ignored_rel_path(ignore, store_path, is_folder)) return remove_under(db, root, store_path);
    }
    if (is_lockfile_name(store_path) || is_binary_extension(store_path))
      return remove_under(db, root, store_path);
    if (is_folder) {
      auto files = collect_indexable_files(root, target);
      if (!files.ok()) return Err(files.error());
      for (const std::string& file : *files) {
        auto indexed = index_source_file(db, root, file);
        if (!indexed.ok()) return Err(indexed.error());
      }
      return MaybePath{};
    }
    if (fs::is_regular_file(status)) {
      auto indexed = index_source_file(db, root, target);
      if (!indexed.ok()) return indexed;
      if (*indexed) return indexed;
    }
    // Gone, a link, or not indexable: its rows go.
    return remove_under(db, root, store_path);
  });
}

// Drops the store path and everything below it.
Status remove_store_path(const fs::path& root, const fs::path& store_file, std::string_view store_path) {
  auto removed = in_store_transaction<bool>(store_file, [&](sqlite::Connection& db) -> Result<bool> {
    if (auto deleted = delete_indexed_rows_under(db, root, store_path); !deleted.ok())
      return Err(deleted.error());
    return true;
  });
  if (!removed.ok()) return Err(removed.error());
  return {};
}

}  // namespace

std::string escape_like(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '%' || c == '_') out += '\\';
    out += c;
  }
  return out;
}

Status delete_index_row(sqlite::Connection& db, std::string_view store_path) {
  if (auto removed = remove_file_concerns(db, store_path); !removed.ok()) return removed;
  auto statement = db.prepare("DELETE FROM workspace_source_files WHERE path = ?1");
  if (!statement.ok()) return Err(statement.error());
  if (auto bound = statement->bind(1, store_path); !bound.ok()) return bound;
  return statement->run();
}

Status delete_indexed_rows_under(sqlite::Connection& db, const fs::path& root, std::string_view path) {
  std::string normalized = to_store_path(path);
  while (!normalized.empty() && normalized.back() == '/') normalized.pop_back();
  std::vector<std::string> rows;
  {
    // The LIKE narrows by the escaped prefix; the substr test keeps letter case exact.
    auto statement = db.prepare(
        "SELECT path FROM workspace_source_files WHERE path = ?1"
        " OR (path LIKE ?2 ESCAPE '\\' AND substr(path, 1, length(?3)) = ?3)");
    if (!statement.ok()) return Err(statement.error());
    Status bound = statement->bind(1, normalized);
    if (bound.ok()) bound = statement->bind(2, escape_like(normalized) + "/%");
    if (bound.ok()) bound = statement->bind(3, normalized + "/");
    if (!bound.ok()) return bound;
    while (true) {
      auto row = statement->step();
      if (!row.ok()) return Err(row.error());
      if (!*row) break;
      rows.push_back(statement->column_text(0));
    }
  }
  for (const std::string& row : rows) {
    if (auto removed = delete_index_row(db, row); !removed.ok()) return removed;
  }
  auto guarded = guard_workspace_path(root, normalized);
  if (!guarded.ok()) return {};
  const std::string absolute = index_root_text(root) + "/" + std::string(without_leading_slashes(*guarded));
  if (absolute != normalized) return delete_index_row(db, absolute);
  return {};
}

Result<MaybePath> reindex_workspace_path(const fs::path& root, const fs::path& store_file,
                                         std::string_view path, bool skip_ignore_rules) {
  auto guarded = guard_workspace_path(root, path);
  if (!guarded.ok()) return Err(guarded.error());
  // "src/../lib" is indexed as "lib": one row per file, whichever way a caller wrote its path.
  return reindex_store_path(root, store_file, normal_store_path(*guarded), skip_ignore_rules);
}

Result<MaybePath> reindex_workspace_path(const fs::path& root, const fs::path& store_file,
                                         const paths::RootedPath& path, bool skip_ignore_rules) {
  return reindex_store_path(root, store_file, path.text(), skip_ignore_rules);
}

Status remove_workspace_path_from_index(const fs::path& root, const fs::path& store_file,
                                        const paths::RootedPath& path) {
  return remove_store_path(root, store_file, path.text());
}

Status remove_workspace_path_from_index(const fs::path& root, const fs::path& store_file,
                                        std::string_view path) {
  auto guarded = guard_workspace_path(root, path);
  if (!guarded.ok()) return Err(guarded.error());
  return remove_store_path(root, store_file, *guarded);
}

}  // namespace quorvex::workspace
