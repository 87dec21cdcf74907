#pragma once
// Whether two host paths name the same place, and the canonical form that
// comparison uses. Linux paths have no verbatim ("\\?\") prefix, so stripping
// it leaves a path as it is; the step is kept so that every comparison reads
// the same on each host.

#include <filesystem>

namespace quorvex::paths {

// The path without a verbatim prefix: on this host, the path unchanged.
std::filesystem::path strip_verbatim_prefix(const std::filesystem::path& path);

// The canonical path (links followed, "." and ".." resolved) with its verbatim
// prefix stripped; the path as given when it cannot be made canonical (it does
// not exist, or a component is not a folder).
std::filesystem::path canonicalize_path_lossy(const std::filesystem::path& path);

// Equal as paths (the same root and names; repeated or trailing separators
// and "." after the first component do not count), or equal once both are
// canonical. A path that cannot be made canonical (it does not exist) is the
// same only as a path equal to it as a path; ".." is never resolved there.
bool is_same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace quorvex::paths
