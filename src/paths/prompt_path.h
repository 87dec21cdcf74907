#pragma once
// How workspace paths are written in prompts.

#include <filesystem>
#include <string>

namespace quorvex::paths {

// The path relative to the root with forward slashes ("src/app.ts"); a path
// outside the root keeps its full form, with forward slashes.
std::string to_prompt_path(const std::filesystem::path& root, const std::filesystem::path& path);

}  // namespace quorvex::paths
