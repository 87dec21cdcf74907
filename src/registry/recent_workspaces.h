#pragma once
// The list of recently opened workspaces in "recent-workspaces.json" (the
// application data folder): newest first, at most 8, one entry per path.
//
// An entry whose folder is missing when the list is read stays in the list
// (a folder on a drive that is not mounted yet, or being moved, comes back);
// the window is told it is missing. Only entries that name a bare filesystem
// root, which can never be a workspace, are dropped.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ports/app_paths.h"
#include "records/recent_workspace.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::registry {

inline constexpr std::size_t kRecentWorkspaceLimit = 8;

// <data>/recent-workspaces.json; the folder is created.
Result<std::filesystem::path> recent_workspaces_path(const ports::AppPaths& app);

// The stored list without bare-root entries (the file is rewritten when one was dropped); empty and
// nothing created when there is no file. A damaged file fails with the reader's text and is kept.
Result<std::vector<records::RecentWorkspace>> load_recent_workspaces(const ports::AppPaths& app);
Status save_recent_workspaces(const ports::AppPaths& app, const std::vector<records::RecentWorkspace>& entries);

// Checks the folder as a workspace root and puts it first, stamped now.
Result<std::vector<records::RecentWorkspace>> remember_recent_workspace(const ports::AppPaths& app,
                                                                        std::string_view path);

// "/" or a drive and its root ("C:\") and nothing else.
bool is_bare_filesystem_root(std::string_view path);
// The entries that do not name a bare filesystem root, in order.
std::vector<records::RecentWorkspace> without_bare_roots(
    const std::vector<records::RecentWorkspace>& entries);

// One entry as the window reads it: the stored entry, and whether its folder is not there now.
struct ListedWorkspace {
  std::string name;
  std::string path;
  std::uint64_t opened_at = 0;
  bool missing = false;  // written only when true
};
const records::RecordDescription<ListedWorkspace>& describe(records::Tag<ListedWorkspace>);

// The list as the window reads it: {"name", "path", "openedAt"} and "missing": true for an entry
// whose folder is not there now.
OrderedJson recent_workspaces_json(const std::vector<records::RecentWorkspace>& entries);
Result<Json> recent_workspaces_value(const ports::AppPaths& app);

}  // namespace quorvex::registry
