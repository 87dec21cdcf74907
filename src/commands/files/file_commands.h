#pragma once
// The window's workspace file commands: reading, writing, creating folders,
// deleting, moving and listing inside a chat's bound folders (or an explicit
// folder), the file tree, and the review of the window's changes.

#include <optional>
#include <string>

#include "commands/requests/file_requests.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

runtime::Task<void> read_file(shell::InvokeCall call, PathInFoldersArgs args);
runtime::Task<void> read_files(shell::InvokeCall call, PathsInFoldersArgs args);
runtime::Task<void> write_file(shell::InvokeCall call, WriteFileArgs args);
runtime::Task<void> create_folder(shell::InvokeCall call, PathInFoldersArgs args);
runtime::Task<void> delete_file(shell::InvokeCall call, PathInFoldersArgs args);
runtime::Task<void> remove_empty_folder(shell::InvokeCall call, PathInFoldersArgs args);
runtime::Task<void> move_path(shell::InvokeCall call, MovePathArgs args);
runtime::Task<void> list_dir(shell::InvokeCall call, PathInFoldersArgs args);
runtime::Task<void> review_workspace_diffs(shell::InvokeCall call, std::optional<Json> paths);
runtime::Task<void> build_file_tree(shell::InvokeCall call, std::optional<std::string> folder);

}  // namespace quorvex::commands
