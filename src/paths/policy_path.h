#pragma once
// The normal form in which the AI file policy compares workspace paths, and its matching rule. Every
// list that hides or blocks paths by the policy's entries matches through these two functions.

#include <string>
#include <string_view>
#include <vector>

namespace quorvex::paths {

// Trimmed, backslashes as "/", runs of "/" collapsed, "." segments dropped and ".." segments taken
// back (never above the top), one "/" in front and no trailing "/" (except "/" itself); an empty
// text stays empty. "src\secret\" -> "/src/secret", "src/./x/../secret/k" -> "/src/secret/k".
std::string normalize_policy_path(std::string_view path);

// Whether the path is one of the entries or lies below one, compared in normal form (bytes, letter
// case kept). Entries that are empty or "/" match nothing, so the whole workspace is never matched.
bool policy_list_matches(std::string_view path, const std::vector<std::string>& entries);

}  // namespace quorvex::paths
