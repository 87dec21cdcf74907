#include "agent/tools/snippets/snippet_library_tool.h"

#include "agent/tools/snippets/snippets_arm.h"
#include "agent/tools/snippets/snippets_input.h"

namespace quorvex::tools {
namespace {

constexpr std::string_view kUserSnippetsStashAliases[] = {"user.snippets.stash", "UserTools.snippets.stash",
                                                          "UserTools_snippets_stash", "housetools.user.stash_snippet"};
constexpr std::string_view kUserSnippetsSearchAliases[] = {
    "user.snippets.search", "UserTools.snippets.search", "UserTools_snippets_search", "housetools.user.search_snippets",
    "housetools.user.read_snippet"};

constexpr ToolDeclaration kSnippetsTools[] = {
    {.name = "user_snippets_stash",
     .description = "Stash a reusable snippet into the user's snippet library.",
     .aliases = kUserSnippetsStashAliases,
     .schema = &input_schema<SnippetStashInput>},
    {.name = "user_snippets_search",
     .description = "Search the user's snippet library for reusable snippets.",
     .aliases = kUserSnippetsSearchAliases,
     .schema = &input_schema<SnippetSearchInput>},
};

}  // namespace

const ToolFamily& snippets_tool_family() {
  static const ToolFamily family{.kind = ToolKind::Snippet,
                                 .labels = {"snippet", "Snippets", "Snippet failed", "Snippet stopped", "Snippets"},
                                 .tools = kSnippetsTools,
                                 .arm = &one_call_arm<&run_snippets>,
                                 .needs_folder = false,
                                 .batching = ToolBatching::kOneCall};
  return family;
}

}  // namespace quorvex::tools
