#pragma once
// The one engine that confines paths to folders. A path is judged by where the
// kernel would take it: "..", and every symbolic link along the part of the
// path that exists, are followed before the path is compared with a folder, so
// a link inside a workspace that points elsewhere is outside.
//
// That judgement decides which folder a path belongs to and which relative path it names there
// (ConfinedPath). The file work itself then opens the folder and looks the relative path up
// beneath its descriptor (jailed_folder.h), so a name that changes after the judgement cannot
// take the work outside.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace quorvex::paths {

// How a relative path is looked up beneath its folder when it is opened (jailed_folder.h).
enum class BeneathLookup {
  Kernel,      // openat2 with RESOLVE_BENEATH; one component at a time where the kernel lacks it
  Components,  // always one component at a time (what runs where the kernel lacks openat2)
};

// A path confined to a folder: the folder it may not leave and the clean relative path below it
// (no ".", ".." or empty components; empty for the folder itself).
struct ConfinedPath {
  std::filesystem::path folder;
  std::filesystem::path relative;
  BeneathLookup lookup = BeneathLookup::Kernel;

  // The folder joined with the relative path (the folder itself for an empty one).
  std::filesystem::path joined() const { return relative.empty() ? folder : folder / relative; }
  // The relative path in rooted form: "/src/a.ts", "/" for the folder itself.
  std::string rooted() const { return "/" + relative.generic_string(); }
  bool operator==(const ConfinedPath&) const = default;
};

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

// The same judgement, answered as the folder and the clean relative path below it.
Result<ConfinedPath> confine_beneath(const std::filesystem::path& root, std::string_view relative_path);

// The path as a relative path below `root` when it lies there by text (both made absolute and
// "." and ".." applied, no file-system access); none otherwise.
std::optional<ConfinedPath> confine_lexically(const std::filesystem::path& root,
                                              const std::filesystem::path& path);

}  // namespace quorvex::paths
