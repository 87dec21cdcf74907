#pragma once
// The workspace query: natural keywords in, the best-ranked workspace files out
// (BM25 over the concern index, files the query names first), without the paths
// the workspace's AI file policy hides. A single match is inspected at once and
// its content handed back with the list. Blocking: run it on the blocking pool.

#include <filesystem>

#include "support/json.h"
#include "support/result.h"
#include "agent/tools/workspace/desktop_tool_output.h"
#include "agent/tools/workspace/workspace_tool_services.h"

namespace quorvex::tools {

// At most this many files are ranked.
inline constexpr std::size_t kWorkspaceQueryLimit = 40;

// Keywords come from `queries` (list, read_string_list_arg) or else the trimmed text of `query`. No
// keywords, an empty index and a query without hits are answers; only the ranked lookup and the
// inspection of a single match fail.
Result<DesktopToolOutput> answer_workspace_query(const WorkspaceToolServices& services, const Json& args,
                                                 const std::filesystem::path& index_path,
                                                 const std::filesystem::path& workspace_root);

}  // namespace quorvex::tools
