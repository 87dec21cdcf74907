#pragma once
// Store files are named by the page, so a name is outside input: it must stay
// inside the folder that holds the stores.

#include <filesystem>
#include <string_view>

#include "support/result.h"

namespace quorvex::plugins::store {

// The file a page-given store name stands for under `root`. Refused: empty
// names, absolute paths, any ".." component, folder names (a trailing "/"),
// NUL characters, and names that resolve outside `root` through a symbolic
// link.
Result<std::filesystem::path> resolve_store_path(const std::filesystem::path& root, std::string_view name);

}  // namespace quorvex::plugins::store
