#pragma once
// The workspace index store of a root folder, built first when it does not exist
// yet. Blocking: run it on the blocking pool.

#include <filesystem>

#include "agent/workspace_tools/workspace_tool_services.h"
#include "support/result.h"

namespace quorvex::tools {

struct RootIndex {
  std::filesystem::path index_path;  // <brain folder>/workspace-blocks.sqlite
  std::filesystem::path root;
};

// "Bound folder is not a directory: <root>" for a root that is not a folder; the brain folder's
// and the index build's errors as they stand.
Result<RootIndex> open_root_index(const WorkspaceToolServices& services, const std::filesystem::path& root);

}  // namespace quorvex::tools
