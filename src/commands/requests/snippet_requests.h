#pragma once
// The requests of the snippet library commands.

#include <cstdint>
#include <optional>
#include <string>

#include "commands/core/command_request.h"
#include "records/stash_snippet_input.h"

namespace quorvex::commands {

// vantor_stash_snippet: `creator` is "user" (also when left out) or "agent".
struct StashSnippetArgs {
  records::StashSnippetInput input;
  std::optional<std::string> creator;
};
constexpr auto describe_args(ArgsTag<StashSnippetArgs>) {
  using R = StashSnippetArgs;
  return arg_fields(arg_field("input", &R::input), arg_field("creator", &R::creator));
}

// vantor_search_snippets
struct SearchSnippetsArgs {
  std::string query;
  std::optional<std::uint32_t> limit;
  std::optional<bool> for_agent;
};
constexpr auto describe_args(ArgsTag<SearchSnippetsArgs>) {
  using R = SearchSnippetsArgs;
  return arg_fields(arg_field("query", &R::query), arg_field("limit", &R::limit),
                    arg_field("forAgent", &R::for_agent));
}

// vantor_read_snippet
struct ReadSnippetArgs {
  std::string id;
  std::optional<bool> for_agent;
};
constexpr auto describe_args(ArgsTag<ReadSnippetArgs>) {
  using R = ReadSnippetArgs;
  return arg_fields(arg_field("id", &R::id), arg_field("forAgent", &R::for_agent));
}

// vantor_set_snippet_archived
struct SetSnippetArchivedArgs {
  std::string id;
  bool archived = false;
};
constexpr auto describe_args(ArgsTag<SetSnippetArchivedArgs>) {
  using R = SetSnippetArchivedArgs;
  return arg_fields(arg_field("id", &R::id), arg_field("archived", &R::archived));
}

// vantor_update_snippet_text
struct UpdateSnippetTextArgs {
  std::string id;
  std::string content;
  std::string note;
};
constexpr auto describe_args(ArgsTag<UpdateSnippetTextArgs>) {
  using R = UpdateSnippetTextArgs;
  return arg_fields(arg_field("id", &R::id), arg_field("content", &R::content), arg_field("note", &R::note));
}

// vantor_set_snippet_agent_visible
struct SetSnippetAgentVisibleArgs {
  std::string id;
  bool agent_visible = false;
};
constexpr auto describe_args(ArgsTag<SetSnippetAgentVisibleArgs>) {
  using R = SetSnippetAgentVisibleArgs;
  return arg_fields(arg_field("id", &R::id), arg_field("agentVisible", &R::agent_visible));
}

}  // namespace quorvex::commands
