#pragma once
// The file operations of a window or tool on the folders a chat may use (its bound folders) or on
// one named folder: paths are resolved and confined first (workspace/tool_path_resolution.h), the
// window's first-seen text of a changed file is kept for the diff review, then the file work runs
// (workspace/file_mutations.h), telling its changes through the hooks it is given. Each blocks on
// the file system: run it on the blocking pool.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lanes/chat_lane_host.h"
#include "registry/app_registry.h"
#include "support/json.h"
#include "support/result.h"
#include "workspace/file_mutations.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::workspace {

// Where the paths of an operation resolve: the bound folders of the chat `thread_id` names, or,
// without one, the folder `workspace_root_path` names, which must be one of `open_folders` (the
// folders the application has open; require_canvas_folder).
struct FolderScope {
  std::optional<std::string> thread_id;
  std::optional<std::string> workspace_root_path;
  std::vector<OpenFolder> open_folders;
};

// The window whose first-seen texts a change records.
struct ChangingWindow {
  registry::AppRegistry& registry;
  std::string label;
};

// A file written, and the payload of the change event when the agent wrote it.
struct ScopedWrite {
  WriteFileResult result;
  std::optional<Json> agent_change;
};

Result<std::string> read_file_in_scope(lanes::ChatLaneHost& lanes, const FolderScope& scope, std::string_view path);

// Every path is resolved before any is read; the first that cannot be fails the whole read.
Result<std::vector<FileReadResult>> read_files_in_scope(lanes::ChatLaneHost& lanes, const FolderScope& scope,
                                                        const std::vector<std::string>& paths);

// `source` names the writer; the agent's writes give the change event's payload.
Result<ScopedWrite> write_resolved_file(const ports::AppPaths& app, const ChangingWindow& window,
                                        const WritableToolPath& target, const std::string& content,
                                        const std::optional<std::string>& source, const WorkspaceChangeHooks& hooks);
// The path resolved for writing in the scope, then written as above.
Result<ScopedWrite> write_file_in_scope(lanes::ChatLaneHost& lanes, const ChangingWindow& window,
                                        const FolderScope& scope, std::string_view path, const std::string& content,
                                        const std::optional<std::string>& source, const WorkspaceChangeHooks& hooks);

Status create_folder_in_scope(lanes::ChatLaneHost& lanes, const FolderScope& scope, std::string_view path,
                              const WorkspaceChangeHooks& hooks);

// The folder, only while it is empty (see remove_empty_workspace_folder).
Result<bool> remove_empty_folder_in_scope(lanes::ChatLaneHost& lanes, const FolderScope& scope, std::string_view path,
                                          const WorkspaceChangeHooks& hooks);

// Never the folder itself. A reindex failure after the delete is reported in the result.
Result<PathChangeResult> delete_path_in_scope(lanes::ChatLaneHost& lanes, const ChangingWindow& window,
                                              const FolderScope& scope, std::string_view path,
                                              const WorkspaceChangeHooks& hooks);

// The folder itself never moves: that would copy it into itself or empty the workspace. A reindex
// failure after the move is reported in the result.
Result<PathChangeResult> move_path_in_scope(lanes::ChatLaneHost& lanes, const ChangingWindow& window,
                                            const FolderScope& scope, std::string_view from,
                                            std::string_view to, const WorkspaceChangeHooks& hooks);

Result<std::string> list_folder_in_scope(lanes::ChatLaneHost& lanes, const FolderScope& scope, std::string_view path);

}  // namespace quorvex::workspace
