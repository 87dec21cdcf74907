#pragma once
// A folder of the MCP setup (the setup folder, its jobs) that holds what only the user may read.

#include <filesystem>

#include "support/result.h"

namespace quorvex::mcp {

// Creates the folder (and its parents) when missing and gives it mode 0700; the system's reason
// when either fails.
Status ensure_private_folder(const std::filesystem::path& folder);

}  // namespace quorvex::mcp
