#pragma once
// Whether a workspace-relative path is ignored: the built-in ignored names,
// ".DS_Store", and the workspace's ".gitignore" files with ".git/info/exclude".
// A walk adds the rules of a folder's own ".gitignore" while it is inside that
// folder; single-path callers use the root's rules only.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/gitignore_matcher.h"

namespace quorvex::workspace {

struct IgnoreLevel {
  std::string base;  // the level's folder relative to the root ("" for the root)
  std::optional<GitignoreMatcher> rules;
};

struct WorkspaceIgnore {
  std::filesystem::path root;
  std::vector<IgnoreLevel> levels;  // levels[0] is the root level
};

// The patterns of <folder>/.gitignore; none without the file or when it is not UTF-8 text.
std::optional<GitignoreMatcher> load_dir_gitignore(const std::filesystem::path& folder);

// The root level: the root's ".gitignore", followed by ".git/info/exclude" when that exists.
WorkspaceIgnore load_workspace_ignore(const std::filesystem::path& root);

// Appends the level of a folder with its own ".gitignore"; nothing for the root
// (an empty base) or a folder without rules.
void add_gitignore_dir(WorkspaceIgnore& ignore, const std::filesystem::path& folder, std::string_view base);

bool is_ignored_rel_path(const WorkspaceIgnore& ignore, std::string_view relative_path, bool is_folder);

// is_ignored_rel_path for an entry that a walk reached through folders that each
// passed this test, with their rule levels on `ignore`: none of those folders is
// ignored, so only the entry itself is matched (its name against the built-in
// names, its path against every level). `relative_path` ends with "/" `name`, or
// is `name` at the root.
bool is_ignored_walk_entry(const WorkspaceIgnore& ignore, std::string_view relative_path, std::string_view name,
                           bool is_folder);
// The same over levels held elsewhere, the root level first (a walk on several threads shares them).
bool is_ignored_walk_entry(std::span<const IgnoreLevel* const> levels, std::string_view relative_path,
                           std::string_view name, bool is_folder);

}  // namespace quorvex::workspace
