#pragma once
// The test every workspace folder passes before a window or a chat works on it.

#include <filesystem>
#include <string_view>

#include "support/result.h"

namespace quorvex::paths {

inline constexpr std::string_view kWorkspaceMissing = "Workspace folder does not exist.";
inline constexpr std::string_view kWorkspaceNotFolder = "Workspace root must be a folder.";
inline constexpr std::string_view kWorkspaceIsFilesystemRoot =
    "Open a project folder \u2014 the filesystem root cannot be a Quorvex workspace.";
inline constexpr std::string_view kWorkspaceNotAbsolute = "Workspace folder must be an absolute path.";
inline constexpr std::string_view kSystemFolderNotWritable =
    "A system folder cannot be a writable chat folder; attach it read-only instead.";

// True for a path made of its root alone ("/", "//").
bool is_filesystem_root(const std::filesystem::path& path);

// True for a canonical path that is, or lies inside, one of the folders that hold the
// operating system: /bin, /boot, /dev, /etc, /lib, /lib32, /lib64, /libx32, /opt, /proc, /run,
// /sbin, /sys and /usr (the folders agent shell commands may read but never write, and the
// system's own configuration, devices and kernel views).
bool is_system_folder(const std::filesystem::path& canonical);

// The canonical folder (symbolic links followed): the path must hold no NUL byte (no such
// folder can exist: kWorkspaceMissing), be absolute, exist, be a folder and not be the
// filesystem root.
Result<std::filesystem::path> check_workspace_root(const std::filesystem::path& path);

// check_workspace_root for a folder bound to a chat; a folder the chat may write into must
// not be a system folder either.
Result<std::filesystem::path> check_chat_folder(const std::filesystem::path& path, bool writable);

}  // namespace quorvex::paths
