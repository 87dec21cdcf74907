#pragma once
// Text rules for the paths that tools, file commands and the front end name:
// which texts count as host paths, how relative and rooted paths are cleaned,
// and the rooted paths that name the workspace's skills and memories.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quorvex::paths {

inline constexpr std::string_view kPathEscapeError = "Path cannot escape the workspace.";
inline constexpr std::string_view kPathReadOnlyError = "Path is read-only in this chat.";

// True when the error refuses a path for leaving the workspace: kPathEscapeError, or its form that
// names the path ("Path cannot escape the workspace: `<path>`").
bool is_path_escape_error(std::string_view error);

// The text with every backslash turned into "/".
std::string forward_slashes(std::string_view text);

// True when the trimmed text (backslashes read as "/") names a place on this
// host rather than a path rooted at a workspace: it starts with "/" and, once
// "." and ".." are applied, starts with one of /users/, /home/, /root/, /var/,
// /etc/, /tmp/, /private/ (ASCII letters in any case) or its first component
// names an entry of the filesystem root ("/usr/x", "/opt/x", "/mnt/x"). A path
// such as /src/app.ts, with no /src on the host, is a rooted workspace path.
bool is_absolute_host_path(std::string_view text);

// A host path that is no rooted path of `folder`: is_absolute_host_path, unless the path's first
// component names an entry of `folder` ("/lib/x.ts" in a folder with a lib folder is that folder's).
bool is_host_path_for(const std::filesystem::path& folder, std::string_view path);

// The path made of the text's normal components (leading slashes, "." and
// empty components dropped; "/" and "\" both separate); a ".." component fails
// with "Path cannot escape the workspace.". The result may be empty.
Result<std::filesystem::path> sanitize_relative_path(std::string_view path);

// The path rebuilt from its components: "." skipped, ".." drops the last normal
// component built so far (never the root), no file-system access.
std::filesystem::path normalize_path_lexically(const std::filesystem::path& path);

// "/.WorkspaceBrain/skills[/rest]" -> "skills[/rest]", "/.WorkspaceBrain/memories[/rest]"
// -> "memories[/rest]" (backslashes read as "/"); none for any other text.
std::optional<std::string> map_brain_virtual_path(std::string_view text);

}  // namespace quorvex::paths
