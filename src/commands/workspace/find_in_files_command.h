#pragma once
// vantor_find_in_files: the lines of the files of the workspace open in the calling window that
// hold a text (the window's find in project). The search runs on the blocking pool, on as many
// threads as the workspace index build.

#include <cstdint>
#include <optional>
#include <string>

#include "commands/core/command_request.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

// {query, maxResults}: the text as the page gives it, and the lines kept (40; at most 200).
struct FindInFilesArgs {
  std::string query;
  std::optional<std::uint32_t> max_results;
};
constexpr auto describe_args(ArgsTag<FindInFilesArgs>) {
  using R = FindInFilesArgs;
  return arg_fields(arg_field("query", &R::query), arg_field("maxResults", &R::max_results));
}

// Answers {blocks: [{id, path, start, end, preview}], searchedFiles, truncated}.
runtime::Task<void> find_in_files(shell::InvokeCall call, FindInFilesArgs args);

}  // namespace quorvex::commands
