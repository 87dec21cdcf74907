#pragma once
// The test every workspace folder passes before a window or a chat works on it.

#include <filesystem>
#include <string_view>

#include "support/result.h"

namespace quorvex::registry {

inline constexpr std::string_view kWorkspaceMissing = "Workspace folder does not exist.";
inline constexpr std::string_view kWorkspaceNotFolder = "Workspace root must be a folder.";
inline constexpr std::string_view kWorkspaceIsFilesystemRoot =
    "Open a project folder \u2014 the filesystem root cannot be a Vantor workspace.";

// True for a path made of its root alone ("/", "//").
bool is_filesystem_root(const std::filesystem::path& path);

// The canonical folder: it must exist, be a folder and not be the filesystem root.
Result<std::filesystem::path> check_workspace_root(const std::filesystem::path& path);

}  // namespace quorvex::registry
