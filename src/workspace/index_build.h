#pragma once
// The full build of a workspace's index: walk the folder with the workspace
// ignore rules (a rule level for every folder with its own ".gitignore"), index
// every file in one transaction, drop the rows of files that are gone and record
// the build. Everything here blocks on disk and SQLite: run it on the blocking pool.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/cancellation.h"
#include "sqlite/sqlite.h"
#include "support/result.h"
#include "workspace/concern_index.h"
#include "workspace/workspace_ignore.h"

namespace quorvex::workspace {

// Told (files done, files in all) with 0 before the first file and once after each.
using IndexBuildProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// The paths of the indexable files under `folder` (the root, or a folder below
// it), sorted by path component by component. Ignored entries, links, lockfiles
// and files with a binary extension are left out; ignored folders are not
// entered. For a folder below the root the ".gitignore" files of the folders on
// the way apply too. The walk runs on `walk_threads` threads (1: the calling
// thread alone); the list is the same for any number. The paths are texts that
// begin with `folder`'s spelling, not std::filesystem::path: this library's path
// object keeps a list of its components beside its text, several times the
// memory, and making 50,000 of them took half a walk's time. The folders `withheld` names (rooted
// paths relative to the root) are not entered.
Result<std::vector<std::string>> collect_indexable_files(const std::filesystem::path& root,
                                                         const std::filesystem::path& folder,
                                                         std::size_t walk_threads = 1,
                                                         const std::vector<std::string>& withheld = {});

// Deletes the rows (and concern entries) of stored files not in the manifest.
Status remove_stale_source_rows(sqlite::Connection& db, const std::vector<std::string>& manifest);

inline constexpr std::string_view kIndexBuildStopped = "The index build was stopped.";

// Indexes the files into the store in one transaction, drops stale rows and
// records the build; on any error nothing of it is kept. A cancelled `stop` ends
// the build between two files with kIndexBuildStopped (nothing kept either). The
// files' token rows are held in memory until all files are read (8 bytes a row:
// some 40 MB for 50,000 source files, twice that while they are put in key order)
// and then written in key order; a workspace with more rows than a batch holds
// (ConcernTokenBatch::kRowsHeld) writes them in several batches.
Status build_workspace_index(const std::filesystem::path& root, const std::filesystem::path& store_file,
                             const std::vector<std::string>& files,
                             const IndexBuildProgress& progress = {},
                             const runtime::CancellationToken* stop = nullptr);

// Builds the index when the store is missing or not current; a current store is left as it is. The
// walk runs on up to `build_threads` threads.
Status ensure_workspace_index(const std::filesystem::path& root, const std::filesystem::path& store_file,
                              const IndexBuildProgress& progress = {}, std::size_t build_threads = 1);

}  // namespace quorvex::workspace
