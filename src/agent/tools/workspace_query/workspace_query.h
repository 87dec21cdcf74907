#pragma once
// The workspace query: natural keywords in, the best-ranked workspace files out
// (BM25 over the concern index, files the query names first), without the paths
// the workspace's AI file policy hides. A single match is inspected at once and
// its content handed back with the list. Blocking: run it on the blocking pool.

#include <filesystem>
#include <vector>

#include "agent/tools/workspace_query/workspace_query_input.h"
#include "agent/workspace_tools/desktop_tool_output.h"
#include "agent/workspace_tools/workspace_tool_services.h"
#include "lanes/chat_binding.h"
#include "support/result.h"

namespace quorvex::tools {

// At most this many files are ranked.
inline constexpr std::size_t kWorkspaceQueryLimit = 40;

// One folder a query searches: its root and index, and whether its files are named by their whole
// paths (an attached folder's, so that they never clash with the main folder's "/src/a.ts").
struct QueriedFolder {
  std::filesystem::path root;
  std::filesystem::path index_path;
  bool shown_whole = false;
};

// Ranks by the input's lookup keywords over the folders, the first one the main folder: its hits
// first, then each other folder's. No keywords, an empty index and a query without hits are answers;
// only the main folder's ranked lookup and the inspection of a single match fail.
Result<DesktopToolOutput> answer_workspace_query(const WorkspaceToolServices& services,
                                                 const WorkspaceQueryInput& input,
                                                 const std::vector<QueriedFolder>& folders);

// The query on the chat whose folders `binding` holds: its main folder's index is opened (and
// brought up to date) first, and a folder that cannot be indexed fails; then each attached folder's
// (one that cannot be indexed is left out).
Result<DesktopToolOutput> query_bound_workspace(const WorkspaceToolServices& services,
                                                const WorkspaceQueryInput& input,
                                                const lanes::ChatBinding& binding);

}  // namespace quorvex::tools
