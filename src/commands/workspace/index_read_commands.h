#pragma once
// The window's read-only views of a workspace built from the file system and its index: the file
// trees of a chat's bound folders, the largest indexed code files, the two ranked lists of files
// relevant to a text, one file's indexed record, and the workspace map of a chat's folder.

#include <cstdint>
#include <optional>
#include <string>

#include "commands/requests/brain_requests.h"
#include "commands/requests/file_requests.h"
#include "records/description.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"
#include "support/json.h"
#include "workspace/file_tree.h"

namespace quorvex::commands {

// One bound folder's tree as vantor_lane_file_tree answers it, described for the page's types.
struct LaneFolderTree {
  std::string folder;
  bool is_writable = false;
  workspace::FileTreeResult tree;
};
const records::RecordDescription<LaneFolderTree>& describe(records::Tag<LaneFolderTree>);

// vantor_lane_file_tree: [{folder, isWritable, tree}], the main folder first.
runtime::Task<void> lane_file_tree(shell::InvokeCall call, std::optional<std::string> thread_id);
// vantor_largest_code_files: [{path, size, lineCount}], at most `limit` (20; never below 1).
runtime::Task<void> largest_code_files(shell::InvokeCall call, std::optional<std::uint32_t> limit);
// vantor_likely_relevant_files: ranked code files with their import neighbours and stylesheets.
runtime::Task<void> likely_relevant_files(shell::InvokeCall call, FileQueryArgs args);
// vantor_ranked_files: the concern ranking cut to the limit, named files pinned in front.
runtime::Task<void> ranked_files(shell::InvokeCall call, FileQueryArgs args);
// vantor_load_workspace_file_mise: one file's indexed record, or null.
runtime::Task<void> load_workspace_file_mise(shell::InvokeCall call, std::string path);
// vantor_mint_lane_workspace_map: {workspaceFileTree, workspaceHasSourceFiles, likelyRelevantPaths}.
runtime::Task<void> mint_lane_workspace_map(shell::InvokeCall call, LaneWorkspaceMapArgs args);

}  // namespace quorvex::commands
