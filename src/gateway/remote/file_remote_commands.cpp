#include "gateway/remote/file_remote_commands.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "gateway/remote/remote_blocking.h"
#include "gateway/remote/remote_replies.h"
#include "lanes/chat_lane_host.h"
#include "paths/path_forms.h"
#include "records/record_json.h"
#include "registry/app_registry.h"
#include "shell/app.h"
#include "support/diag.h"
#include "workspace/ai_file_policy.h"
#include "workspace/file_mutations.h"
#include "workspace/git_settings_writes.h"
#include "workspace/scoped_file_ops.h"
#include "workspace/tool_path_resolution.h"
#include "workspace/workspace_change_handler.h"
#include "workspace/workspace_change_hooks.h"

namespace quorvex::gateway::remote {
namespace fs = std::filesystem;

namespace {

// A phone's write counts as the agent's: the change handler knows it, and the window hears of it.
constexpr const char* kRemoteWriter = "agent";

workspace::WorkspaceChangeHooks change_hooks(shell::App& app) {
  auto& state = app.state();
  return workspace::make_workspace_change_hooks(state.try_get<workspace::WorkspaceIndexLocks>(),
                                                state.try_get<workspace::TreeGenerations>(),
                                                state.try_get<workspace::EditAttribution>());
}

Json write_receipt(const workspace::WriteFileResult& written) {
  return records::to_json_value(RemoteWriteReceipt{{written.diff_stats.added, written.diff_stats.removed},
                                                   written.before_content,
                                                   written.existed,
                                                   written.bytes_written,
                                                   written.reindex_error});
}

// What lies below a folder about to be removed, as rooted paths under `rooted` (links named, never
// followed): every entry counted, the first kMaxRemovedPathsNamed named.
struct FolderContents {
  std::size_t count = 0;
  std::vector<std::string> named;
};

FolderContents folder_contents(const fs::path& folder, const std::string& rooted) {
  FolderContents contents;
  std::error_code error;
  fs::recursive_directory_iterator walk(folder, fs::directory_options::none, error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    ++contents.count;
    if (contents.named.size() < kMaxRemovedPathsNamed) {
      const std::string below = walk->path().lexically_relative(folder).generic_string();
      contents.named.push_back(rooted == "/" ? "/" + below : rooted + "/" + below);
    }
  }
  return contents;
}

// The file's path as a read result names it: relative, with forward slashes.
std::string relative_form(std::string_view path) {
  std::string rooted = paths::rooted_path_form(path);
  std::size_t first = rooted.find_first_not_of('/');
  return first == std::string::npos ? std::string() : rooted.substr(first);
}

RemoteFileRead remote_file_read(const workspace::FileReadResult& result) {
  return RemoteFileRead{relative_form(result.path), result.content, result.error};
}

// Why the folder's AI file policy keeps a remote party from `path`, in the desktop's words with the
// path: hidden from the agent (for a read or a change), or blocked from AI edits (for a change; every
// remote write is the agent's). None when the policy allows it, or when the path does not resolve, which
// the operation itself then answers. Blocking: it reads the folder's policy.
std::optional<std::string> policy_refusal(shell::App& app, const workspace::FolderScope& scope, std::string_view path,
                                          bool change) {
  auto& lanes = app.state().get<lanes::ChatLaneHost>();
  auto resolved = workspace::resolve_tool_io_path(lanes, scope.thread_id, scope.workspace_root_path, path, change,
                                                  scope.open_folders);
  if (!resolved.ok()) return std::nullopt;
  workspace::AiFilePolicyMemory* memory = app.state().try_get<workspace::AiFilePolicyMemory>().get();
  const std::string rooted = resolved->confined.rooted();
  const Status allowed = change ? workspace::check_ai_edit_allowed(lanes.paths(), resolved->root, rooted, memory)
                                : workspace::check_ai_read_allowed(lanes.paths(), resolved->root, rooted, memory);
  if (allowed.ok()) return std::nullopt;
  return std::string(path) + ": " + allowed.error();
}

}  // namespace

runtime::Task<GatewayCommandResult> file_change_check_command(const RemoteRequest& request,
                                                              const FilePathRequest& asked) {
  auto work = [&request, &path = asked.path]() -> GatewayCommandResult {
    shell::App& app = request.app;
    auto scope = remote_folder_scope(app, request.context);
    if (!scope.ok()) return error_of(scope);
    // What file_put would refuse whatever the content: a path it may not write, or the policy's word.
    auto& lanes = app.state().get<lanes::ChatLaneHost>();
    auto target = workspace::resolve_tool_write_path(lanes, scope->thread_id, scope->workspace_root_path, path,
                                                     scope->open_folders);
    std::optional<std::string> refusal;
    if (!target.ok()) {
      refusal = path + ": " + target.error();
    } else {
      refusal = policy_refusal(app, *scope, path, true);
      // A file git reads as settings or runs as a hook: file_put refuses it whatever the content.
      if (!refusal) {
        refusal = workspace::git_settings_write_refusal(target->resolved().root, target->resolved().path, "", path,
                                                        workspace::git_user_files(lanes.paths()));
      }
    }
    std::string told = refusal ? *refusal : std::string("allowed");
    return gateway_done_result(std::move(told), records::to_json_value(FileChangeCheckReply{path, std::move(refusal)}));
  };
  co_return co_await answer_off_thread(request.app, std::move(work));
}

runtime::Task<GatewayCommandResult> file_put_command(const RemoteRequest& request, const FilePutRequest& put) {
  auto work = [&request, &path = put.path, &content = put.content]() -> GatewayCommandResult {
    shell::App& app = request.app;
    auto scope = remote_folder_scope(app, request.context);
    if (!scope.ok()) return error_of(scope);
    if (auto refused = policy_refusal(app, *scope, path, true)) return gateway_error_result(std::move(*refused));
    auto& registry = app.state().get<registry::AppRegistry>();
    const workspace::ChangingWindow window{registry, request.target_window};
    auto written = workspace::write_file_in_scope(app.state().get<lanes::ChatLaneHost>(), window, *scope, path,
                                                  content, std::string(kRemoteWriter), change_hooks(app));
    if (!written.ok()) return error_of(written);
    if (written->agent_change) {
      if (Status sent = app.emit(workspace::kDesktopFsChangeEvent, *written->agent_change); !sent.ok()) {
        diag::line(diag::kDesktop, "desktop-fs-change emit failed: " + sent.error());
      }
    }
    return gateway_done_result("file written", write_receipt(written->result));
  };
  co_return co_await answer_off_thread(request.app, std::move(work));
}

runtime::Task<GatewayCommandResult> delete_file_command(const RemoteRequest& request, const FilePathRequest& asked) {
  auto work = [&request, &path = asked.path]() -> GatewayCommandResult {
    shell::App& app = request.app;
    auto scope = remote_folder_scope(app, request.context);
    if (!scope.ok()) return error_of(scope);
    auto& lanes = app.state().get<lanes::ChatLaneHost>();
    auto resolved = workspace::resolve_tool_io_path(lanes, scope->thread_id, scope->workspace_root_path, path,
                                                    true, scope->open_folders);
    if (!resolved.ok()) return error_of(resolved);
    if (auto refused = policy_refusal(app, *scope, path, true)) return gateway_error_result(std::move(*refused));
    if (workspace::names_folder_root(resolved->root, resolved->path)) {
      return gateway_error_result(std::string(workspace::kDeleteRootError));
    }
    std::error_code error;
    const bool folder = fs::is_directory(fs::symlink_status(resolved->path, error));
    const std::string rooted = paths::rooted_path_form(path);
    FolderContents contents;
    if (folder) contents = folder_contents(resolved->path, rooted);

    auto& registry = app.state().get<registry::AppRegistry>();
    const workspace::ChangingWindow window{registry, request.target_window};
    auto deleted = workspace::delete_path_in_scope(lanes, window, *scope, path, change_hooks(app));
    if (!deleted.ok()) return error_of(deleted);
    if (!folder) return gateway_done_result("deleted");
    Json extra = {{"removed", contents.named}, {"removedCount", contents.count}};
    if (deleted->reindex_error) extra["reindexError"] = *deleted->reindex_error;
    return gateway_done_result(
        "deleted folder " + rooted + " (" + std::to_string(contents.count) + " entries)", std::move(extra));
  };
  co_return co_await answer_off_thread(request.app, std::move(work));
}

runtime::Task<GatewayCommandResult> read_files_command(const RemoteRequest& request, const ReadFilesRequest& asked) {
  if (!asked.path && asked.paths.empty()) co_return gateway_error_result("path or paths are required");
  auto work = [&request, &single = asked.path, &listed = asked.paths]() -> GatewayCommandResult {
    shell::App& app = request.app;
    auto scope = remote_folder_scope(app, request.context);
    if (!scope.ok()) return error_of(scope);
    auto& lanes = app.state().get<lanes::ChatLaneHost>();
    if (single) {
      if (auto refused = policy_refusal(app, *scope, *single, false)) return gateway_error_result(std::move(*refused));
      auto text = workspace::read_file_in_scope(lanes, *scope, *single);
      if (!text.ok()) return error_of(text);
      return gateway_done_result(std::move(text).value());
    }
    // A path the policy hides is answered with its refusal in its place; the others are read.
    std::vector<std::optional<std::string>> refusals;
    std::vector<std::string> readable;
    for (const std::string& path : listed) {
      refusals.push_back(policy_refusal(app, *scope, path, false));
      if (!refusals.back()) readable.push_back(path);
    }
    auto read = workspace::read_files_in_scope(lanes, *scope, readable);
    if (!read.ok()) return error_of(read);
    RemoteFilesRead files;
    std::size_t next = 0;
    for (std::size_t i = 0; i < listed.size(); ++i) {
      if (refusals[i]) {
        files.files.push_back(RemoteFileRead{relative_form(listed[i]), std::nullopt, *refusals[i]});
      } else if (next < read->size()) {
        files.files.push_back(remote_file_read((*read)[next++]));
      }
    }
    Json extra = records::to_json_value(files);
    auto text = to_json_text(extra);
    return gateway_done_result(text.ok() ? std::move(text).value() : std::string(), std::move(extra));
  };
  co_return co_await answer_off_thread(request.app, std::move(work));
}

}  // namespace quorvex::gateway::remote
