#pragma once
// The walk of a workspace folder under its ignore rules. Entries the rules
// ignore are never shown; every other entry goes to the caller, who leaves it,
// takes it, or (a folder) has the walk enter it. A folder's own ".gitignore"
// applies below it while the walk is inside. Links are shown as links and never
// followed. The walk tests each entry once, alone (the folders above it passed),
// and reads each entry's type from the folder listing: no stat of its own.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "support/result.h"
#include "workspace/workspace_ignore.h"

namespace quorvex::workspace {

// One entry the ignore rules let through. The views hold for the visitor's call only.
struct IgnoreWalkEntry {
  const std::filesystem::path& path;  // the walked folder's path joined with the name
  std::string_view relative;          // relative to the root: the folder's prefix, "/", the name
  std::string_view name;
  std::filesystem::file_type type;  // the entry's own type: a link is a symlink, whatever it points to
};

// What the caller does with an entry.
enum class WalkStep {
  kSkip,     // leaves it out; a folder is not entered
  kTake,     // took it (a file it keeps); a folder is not entered
  kDescend,  // takes a folder and has the walk enter it
};

// The visitor decides per entry; an error ends the walk with that error.
using IgnoreWalkVisitor = std::function<Result<WalkStep>(const IgnoreWalkEntry&)>;

// The text of a failure of the walk itself: a folder that cannot be listed, or an entry whose type
// cannot be read, at `where`.
using WalkFailureText = std::string (*)(const std::error_code& error, const std::filesystem::path& where);

// The entry's own type as the folder listing gave it: directory_entry holds it, and its is_* tests
// read it without a stat (symlink_status() would stat). Only a file system that lists no types, or
// an entry that is none of the three, costs one.
std::filesystem::file_type listed_entry_type(const std::filesystem::directory_entry& entry, std::error_code& error);

// Walks `folder`, depth first, its entries in the order the file system lists them. `prefix` is the
// folder's path relative to the root ("" for the root); `ignore` holds the root level and the levels
// of the folders above `folder`, and is as it was again when the walk returns.
Status walk_ignore_aware(const std::filesystem::path& folder, std::string_view prefix,
                         WorkspaceIgnore& ignore, const IgnoreWalkVisitor& visit,
                         WalkFailureText failure_text);

}  // namespace quorvex::workspace
