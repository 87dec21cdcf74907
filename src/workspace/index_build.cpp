#include "workspace/index_build.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <system_error>
#include <unordered_set>

#include "support/text.h"
#include "workspace/concern_index.h"
#include "workspace/ignore_aware_walk.h"
#include "workspace/index_file_policy.h"
#include "workspace/index_source_file.h"
#include "workspace/index_store.h"
#include "workspace/parallel_ignore_walk.h"
#include "workspace/walk_takes.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;
namespace {

std::string join_prefix(std::string_view prefix, std::string_view name) {
  return prefix.empty() ? std::string(name) : std::string(prefix) + "/" + std::string(name);
}

Status delete_source_row(sqlite::Connection& db, const std::string& store_path) {
  if (auto removed = remove_file_concerns(db, store_path); !removed.ok()) return removed;
  auto statement = db.prepare("DELETE FROM workspace_source_files WHERE path = ?1");
  if (!statement.ok()) return Err(statement.error());
  if (auto bound = statement->bind(1, store_path); !bound.ok()) return bound;
  return statement->run();
}

std::string index_walk_failure(const std::error_code& error, const fs::path& where) {
  return error.message() + ": " + where.string();
}

// The positions of `files` in the byte order of their texts (the order SQLite keeps text keys in).
std::vector<std::size_t> in_key_order(const std::vector<std::string>& files) {
  std::vector<std::size_t> order(files.size());
  for (std::size_t at = 0; at < order.size(); ++at) order[at] = at;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return files[a] < files[b]; });
  return order;
}

// Whether the root-relative path ("a/b") is one of the withheld rooted paths ("/a/b").
bool is_withheld(const std::vector<std::string>& withheld, std::string_view relative) {
  return std::any_of(withheld.begin(), withheld.end(), [relative](const std::string& rooted) {
    return rooted.size() == relative.size() + 1 && rooted.front() == '/' &&
           rooted.compare(1, std::string::npos, relative) == 0;
  });
}

}  // namespace

Result<std::vector<std::string>> collect_indexable_files(const fs::path& root, const fs::path& folder,
                                                         std::size_t walk_threads,
                                                         const std::vector<std::string>& withheld) {
  WorkspaceIgnore ignore = load_workspace_ignore(root);
  // A folder below the root is walked as a full walk would reach it: with the
  // rule levels of the folders on the way and its path from the root as prefix.
  std::string prefix;
  const fs::path below = folder.lexically_normal().lexically_relative(root.lexically_normal());
  if (!below.empty() && below != ".") {
    for (const fs::path& part : below) {
      if (part == "..") return Err("prefix not found");
      prefix = join_prefix(prefix, part.string());
      add_gitignore_dir(ignore, root / prefix, prefix);
    }
  }
  // Everything below an ignored folder is ignored.
  if (!prefix.empty() && is_ignored_rel_path(ignore, prefix, true)) return std::vector<std::string>{};
  WalkTakes taken(walk_threads);
  const auto take = [&taken, &withheld](const IgnoreWalkEntry& entry, std::size_t thread) -> Result<WalkStep> {
    if (entry.type == fs::file_type::directory) {
      if (!withheld.empty() && is_withheld(withheld, entry.relative)) return WalkStep::kSkip;
      taken.take_folder(entry, thread);
      return WalkStep::kDescend;
    }
    if (entry.type != fs::file_type::regular) return WalkStep::kSkip;  // links, sockets, fifos, devices
    if (is_lockfile_name(entry.name) || is_binary_extension(entry.name)) return WalkStep::kSkip;
    taken.take_file(entry, thread);
    return WalkStep::kTake;
  };
  if (auto walked = walk_ignore_aware_parallel(folder, prefix, ignore, take, index_walk_failure, walk_threads);
      !walked.ok())
    return Err(walked.error());
  return taken.files_in_walk_order(prefix);
}

Status remove_stale_source_rows(sqlite::Connection& db, const std::vector<std::string>& manifest) {
  const std::unordered_set<std::string> kept(manifest.begin(), manifest.end());
  std::vector<std::string> stale;
  {
    auto statement = db.prepare("SELECT path FROM workspace_source_files");
    if (!statement.ok()) return Err(statement.error());
    while (true) {
      auto row = statement->step();
      if (!row.ok()) return Err(row.error());
      if (!*row) break;
      std::string path = statement->column_text(0);
      if (!kept.count(path)) stale.push_back(std::move(path));
    }
  }
  for (const std::string& path : stale) {
    if (auto removed = delete_source_row(db, path); !removed.ok()) return removed;
  }
  return {};
}

Status build_workspace_index(const fs::path& root, const fs::path& store_file,
                             const std::vector<std::string>& files, const IndexBuildProgress& progress,
                             const runtime::CancellationToken* stop) {
  auto opened = open_workspace_blocks_db(store_file);
  if (!opened.ok()) return Err(opened.error());
  sqlite::Connection& db = *opened;
  // The rows only append (see below), so a modest page cache serves them. The
  // connection ends with the build.
  if (auto cache = db.exec("PRAGMA cache_size = -16384"); !cache.ok()) return cache;
  sqlite::Transaction transaction(db, sqlite::TransactionMode::kImmediate);
  if (!transaction.begun().ok()) return transaction.begun();
  auto work = [&]() -> Status {
    if (auto schema = ensure_workspace_index_schema(db); !schema.ok()) return schema;
    // The files' token rows wait in memory and go in after them in the order of their key, with their
    // document frequencies; one concern stamp is drawn after them.
    if (auto dropped = drop_bulk_write_upkeep(db); !dropped.ok()) return dropped;
    ConcernTokenBatch token_rows;
    const auto total = static_cast<std::uint64_t>(files.size());
    if (progress) progress(0, total);
    // Rows go in in the byte order of their paths, the order of the tables' keys, so every insert
    // lands at the end of its table however large the store grows; the manifest keeps the walk's order.
    std::vector<std::optional<std::string>> indexed_paths(files.size());
    std::uint64_t done = 0;
    for (const std::size_t at : in_key_order(files)) {
      if (stop && stop->is_cancelled()) return Err(std::string(kIndexBuildStopped));
      auto indexed = index_source_file(db, root, files[at], &token_rows);
      if (!indexed.ok()) return Err(indexed.error());
      if (token_rows.full()) {
        if (auto written = token_rows.write(db); !written.ok()) return written;
      }
      indexed_paths[at] = std::move(*indexed);
      if (progress) progress(++done, total);
    }
    std::vector<std::string> manifest;
    manifest.reserve(files.size());
    for (std::optional<std::string>& path : indexed_paths) {
      if (path) manifest.push_back(std::move(*path));
    }
    if (auto removed = remove_stale_source_rows(db, manifest); !removed.ok()) return removed;
    if (auto written = token_rows.write(db); !written.ok()) return written;
    if (auto tables = ensure_concern_tables(db); !tables.ok()) return tables;
    return write_index_generation(db, root, manifest);
  };
  return transaction.commit_or_rollback(work());
}

Status ensure_workspace_index(const fs::path& root, const fs::path& store_file,
                              const IndexBuildProgress& progress, std::size_t build_threads) {
  std::error_code error;
  if (fs::exists(store_file, error)) {
    auto current = is_workspace_index_current(root, store_file);
    if (current.ok() && *current) return {};
  }
  if (auto removed = remove_store_files(store_file); !removed.ok()) return removed;
  if (auto discarded = discard_stale_store(root, store_file); !discarded.ok()) return discarded;
  auto files = collect_indexable_files(root, root, build_threads);
  if (!files.ok()) return Err(files.error());
  return build_workspace_index(root, store_file, *files, progress, nullptr);
}

}  // namespace quorvex::workspace
