#pragma once
// The requests of the workspace file, search, terminal and tool commands that read more than one
// argument. `threadId` and `workspaceRootPath` say where paths resolve: a chat's bound folders,
// or one explicit folder.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/core/command_request.h"
#include "records/command_request_records.h"
#include "records/stored/workspace_requests.h"
#include "support/json.h"

namespace quorvex::commands {

// vantor_read_file, vantor_create_folder, vantor_delete_file, vantor_remove_empty_folder, vantor_list_dir
struct PathInFoldersArgs {
  std::string path;
  std::optional<std::string> thread_id;
  std::optional<std::string> workspace_root_path;
};
constexpr auto describe_args(ArgsTag<PathInFoldersArgs>) {
  using R = PathInFoldersArgs;
  return arg_fields(arg_field("path", &R::path), arg_field("threadId", &R::thread_id),
                    arg_field("workspaceRootPath", &R::workspace_root_path));
}

// vantor_read_files
struct PathsInFoldersArgs {
  std::vector<std::string> paths;
  std::optional<std::string> thread_id;
  std::optional<std::string> workspace_root_path;
};
constexpr auto describe_args(ArgsTag<PathsInFoldersArgs>) {
  using R = PathsInFoldersArgs;
  return arg_fields(arg_field("paths", &R::paths), arg_field("threadId", &R::thread_id),
                    arg_field("workspaceRootPath", &R::workspace_root_path));
}

// vantor_write_file: `source` names the writer ("agent", "user", ...).
struct WriteFileArgs {
  std::string path;
  std::string content;
  std::optional<std::string> source;
  std::optional<std::string> thread_id;
  std::optional<std::string> workspace_root_path;
};
constexpr auto describe_args(ArgsTag<WriteFileArgs>) {
  using R = WriteFileArgs;
  return arg_fields(arg_field("path", &R::path), arg_field("content", &R::content), arg_field("source", &R::source),
                    arg_field("threadId", &R::thread_id), arg_field("workspaceRootPath", &R::workspace_root_path));
}

// vantor_move_path
struct MovePathArgs {
  std::string from_path;
  std::string to_path;
  std::optional<std::string> thread_id;
  std::optional<std::string> workspace_root_path;
};
constexpr auto describe_args(ArgsTag<MovePathArgs>) {
  using R = MovePathArgs;
  return arg_fields(arg_field("fromPath", &R::from_path), arg_field("toPath", &R::to_path),
                    arg_field("threadId", &R::thread_id), arg_field("workspaceRootPath", &R::workspace_root_path));
}

// vantor_execute_command
struct ExecuteCommandArgs {
  std::string command;
  std::optional<records::stored::CommandOptions> options;
  std::optional<std::string> thread_id;
  std::optional<std::string> workspace_root_path;
};
constexpr auto describe_args(ArgsTag<ExecuteCommandArgs>) {
  using R = ExecuteCommandArgs;
  return arg_fields(arg_field("command", &R::command), arg_field("options", &R::options),
                    arg_field("threadId", &R::thread_id), arg_field("workspaceRootPath", &R::workspace_root_path));
}

// vantor_shell_jail_verdict
struct ShellJailVerdictArgs {
  std::string command;
  std::optional<std::string> thread_id;
  std::optional<std::string> workspace_root_path;
};
constexpr auto describe_args(ArgsTag<ShellJailVerdictArgs>) {
  using R = ShellJailVerdictArgs;
  return arg_fields(arg_field("command", &R::command), arg_field("threadId", &R::thread_id),
                    arg_field("workspaceRootPath", &R::workspace_root_path));
}

// vantor_likely_relevant_files, vantor_ranked_files
struct FileQueryArgs {
  std::string query;
  std::optional<std::uint32_t> limit;
};
constexpr auto describe_args(ArgsTag<FileQueryArgs>) {
  using R = FileQueryArgs;
  return arg_fields(arg_field("query", &R::query), arg_field("limit", &R::limit));
}

// vantor_send_terminal_input, vantor_send_cli_wrapper_input
struct SessionInputArgs {
  std::string session_id;
  std::string input;
};
constexpr auto describe_args(ArgsTag<SessionInputArgs>) {
  using R = SessionInputArgs;
  return arg_fields(arg_field("sessionId", &R::session_id), arg_field("input", &R::input));
}

// vantor_start_cli_wrapper
struct StartCliWrapperArgs {
  std::string command;
  std::optional<std::string> cwd;
};
constexpr auto describe_args(ArgsTag<StartCliWrapperArgs>) {
  using R = StartCliWrapperArgs;
  return arg_fields(arg_field("command", &R::command), arg_field("cwd", &R::cwd));
}

// vantor_run_tool: the tool's name, its arguments as given, and the run it belongs to.
struct RunToolArgs {
  std::string name;
  Json args;
  records::RunContext run;
};
constexpr auto describe_args(ArgsTag<RunToolArgs>) {
  using R = RunToolArgs;
  return arg_fields(arg_field("name", &R::name), arg_field("args", &R::args), arg_field("run", &R::run));
}

// vantor_openai_compatible_models
struct ModelListArgs {
  std::optional<std::string> endpoint;
  std::optional<std::string> api_key;
  std::optional<std::string> models_endpoint;
};
constexpr auto describe_args(ArgsTag<ModelListArgs>) {
  using R = ModelListArgs;
  return arg_fields(arg_field("endpoint", &R::endpoint), arg_field("apiKey", &R::api_key),
                    arg_field("modelsEndpoint", &R::models_endpoint));
}

}  // namespace quorvex::commands
