#pragma once
// The ignore-aware walk (ignore_aware_walk.h) on a few threads. The folders to
// list wait in one queue; each thread takes the next, tests its entries, shows
// the visitor those the rules let through and queues the subfolders it enters.
// The rule levels are shared read-only: a folder with its own ".gitignore" adds
// a level that everything below it shares. One folder's entries reach the
// visitor from one thread, one after the other, in the order the file system
// lists them; folders are visited in no set order, so a caller that needs an
// order sorts what it took (walk_takes.h).

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

#include "support/result.h"
#include "workspace/ignore_aware_walk.h"
#include "workspace/workspace_ignore.h"

namespace quorvex::workspace {

// Called on the walk's threads at once. `thread` (below the walk's thread count)
// names the calling thread, so a visitor can keep what it takes per thread
// without a lock.
using ParallelWalkVisitor = std::function<Result<WalkStep>(const IgnoreWalkEntry& entry, std::size_t thread)>;

// Walks `folder` (relative to the root `prefix`, "" for the root) with the rule
// levels of `ignore` (the root level and those of the folders above `folder`),
// which must stay as they are until the walk returns. `threads` of 0 or 1 walks
// on the calling thread alone; more use the calling thread and threads - 1
// others, all ended before the walk returns.
//
// A failure (a folder that cannot be listed, an entry whose type cannot be read,
// the visitor's error) ends the walk with that failure; of several, the one
// whose path comes first in walk_order_before's order, whichever thread met it
// first, so the answer is the same run after run.
Status walk_ignore_aware_parallel(const std::filesystem::path& folder, std::string_view prefix,
                                  const WorkspaceIgnore& ignore, const ParallelWalkVisitor& visit,
                                  WalkFailureText failure_text, std::size_t threads);

// The order of a sorted walk: the paths' texts compared byte by byte with "/"
// below every other byte, which is component by component ("a/b.ts" before
// "a-b.ts") for paths with single slashes that share their start.
bool walk_order_before(std::string_view a, std::string_view b);

}  // namespace quorvex::workspace
