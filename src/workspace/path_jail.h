#pragma once
// The one engine that confines paths to folders. A path is judged by where the
// kernel would take it: "..", and every symbolic link along the part of the
// path that exists, are followed before the path is compared with a folder, so
// a link inside a workspace that points elsewhere is outside.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace quorvex::workspace {

// The real location of an absolute path: components are taken in order, "."
// skipped, ".." goes to the real parent, a symbolic link is replaced by its
// target (relative targets against the link's real folder), and once a
// component does not exist the rest is appended lexically (a dangling link is
// still followed, since a write would create its target). None after 40 links
// (a loop). A relative path is taken against the process's working folder.
std::optional<std::filesystem::path> resolve_real_path(const std::filesystem::path& path);

// True when `path` is `folder` or lies below it, compared component by component
// with letters exact. Both are absolute and free of "." and "..".
bool path_is_within(const std::filesystem::path& folder, const std::filesystem::path& path);

// Of the folders (real paths), the index of the deepest one that holds `real_path`.
std::optional<std::size_t> holding_folder(const std::vector<std::filesystem::path>& real_folders,
                                          const std::filesystem::path& real_path);

// True when the real location of `path` lies within the real location of `root`.
// A path holding a NUL byte is never inside (the system would cut it short).
bool real_location_is_within(const std::filesystem::path& root, const std::filesystem::path& path);

// The file that a relative or rooted path names under `root` ("/src/a.ts" and
// "src/a.ts" -> <root>/src/a.ts), refused with "Path cannot escape the
// workspace." when it holds a ".." component or a NUL byte, or when its real
// location (symbolic links followed) is outside the root. The path is returned
// as joined, not resolved; the root is used as given.
Result<std::filesystem::path> confine_to_root(const std::filesystem::path& root,
                                              std::string_view relative_path);

}  // namespace quorvex::workspace
