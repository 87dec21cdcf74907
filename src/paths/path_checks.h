#pragma once
// Checks on paths the user or the window names.

#include <filesystem>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quorvex::paths {

inline constexpr std::string_view kPathEmpty = "Path is empty.";

// The trimmed path when something exists there: "Path is empty." or "Path not found: <path>".
Result<std::filesystem::path> require_existing_path(std::string_view text);

// The trimmed text checked as a workspace root, as canonical text (invalid UTF-8 replaced).
Result<std::string> canonical_path_string(std::string_view text);


}  // namespace quorvex::paths
