#pragma once
// The plain names of a path, as the change handler keys a reported path below its workspace.

#include <filesystem>
#include <string>
#include <vector>

namespace quorvex::workspace {

// The plain name components of a relative path, in order (root, ".", ".." and empty ones left out);
// names that are not UTF-8 get replacement characters.
std::vector<std::string> collect_path_components(const std::filesystem::path& relative);

}  // namespace quorvex::workspace
