#pragma once
// The path forms of the workspace index. A store path names a file relative to
// the workspace root with forward slashes and one leading "/" ("/src/main.ts",
// "/" for the root itself); the guard turns a caller's path text (relative,
// absolute, either slash) into a store path or refuses it as lying outside the
// workspace. The prompt path is how paths are shown to the model and in ranked
// lists.

#include <filesystem>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quorvex::workspace {

// The root as text with backslashes turned into "/" and trailing slashes removed
// (so "/" becomes empty); invalid UTF-8 is replaced.
std::string index_root_text(const std::filesystem::path& root);

// Trimmed, backslashes turned into "/", leading slashes dropped, then one "/" put
// in front: "  src\a.ts " -> "/src/a.ts", "" -> "/". Letter case, "." and ".."
// are kept as written.
std::string to_store_path(std::string_view text);

// Whether a path text names a place on the host rather than a path inside the
// workspace: a drive form ("C:/..."), or a text with one leading "/" whose first
// segment is not an entry of the workspace root and that either lies under the
// root's own text (the absolute form older stores kept) or starts with a folder
// that exists at the host's filesystem root ("/home/...", "/etc/..."). So in a
// project with its own top-level "var" or "tmp" folder, "/var/x.ts" and
// "/tmp/x" are workspace paths.
bool looks_like_host_absolute_path(const std::filesystem::path& root, std::string_view text);

// The store path of a caller's path text, or "Path is outside the open workspace
// (<root text>): <path>" for a host path outside the root and for a relative path
// that climbs above it.
Result<std::string> guard_workspace_path(const std::filesystem::path& root, std::string_view text);

// The prompt form of a path: relative to the root with one leading "/" ("/" for
// the root itself, "" for an empty path); a path outside the root keeps its
// whole text behind the slash ("D:\other\x.ts" -> "/D:/other/x.ts").
std::string to_prompt_path(const std::filesystem::path& root, std::string_view path);

}  // namespace quorvex::workspace
