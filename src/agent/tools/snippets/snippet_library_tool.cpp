#include "agent/tools/snippets/snippet_library_tool.h"

#include "agent/core/read_in_answer.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/tools/snippets/snippets_tool.h"
#include "agent/core/fired_tool_call.h"
#include "agent/core/tool_wire_text.h"
#include "agent/tools/snippets/snippets_arm.h"
#include "agent/tools/snippets/snippets_input.h"
#include "records/description.h"
#include "records/record_json.h"
#include "support/text.h"
#include "support/text_clip.h"

namespace quorvex::tools {
namespace {

constexpr std::size_t kSnippetQueryChars = 120;

// What a snippet call is restated with: its snippet's id (trimmed) and its query (trimmed, cut to
// kSnippetQueryChars), each when not blank.
struct SnippetRestatedArguments {
  std::string id;
  std::string query;
};

const records::RecordDescription<SnippetRestatedArguments>& describe(records::Tag<SnippetRestatedArguments>) {
  using R = SnippetRestatedArguments;
  static const auto description = records::RecordDescription<R>("SnippetRestatedArguments")
                                      .defaulted("id", &R::id)
                                      .omit_when_empty()
                                      .defaulted("query", &R::query)
                                      .omit_when_empty();
  return description;
}

FiredToolCall snippet_restated_call(const ToolResult& result, const std::string& name) {
  const AnswerRecord<SnippetResultBody> kept(result);
  const SnippetResultBody& body = *kept;
  SnippetRestatedArguments arguments{trimmed(body.snippet_id), trimmed(body.query)};
  if (!arguments.query.empty()) arguments.query = truncate_chars(arguments.query, kSnippetQueryChars);
  const bool stash = trimmed(body.snippet_kind) == "stash";
  return {fired_canonical_name_or(name, stash ? "user_snippets_stash" : "user_snippets_search"),
          mint_wire_arguments(records::to_json_value(arguments)), false};
}

constexpr std::string_view kUserSnippetsStashAliases[] = {"user.snippets.stash", "UserTools.snippets.stash",
                                                          "UserTools_snippets_stash", "housetools.user.stash_snippet"};
constexpr std::string_view kUserSnippetsSearchAliases[] = {
    "user.snippets.search", "UserTools.snippets.search", "UserTools_snippets_search", "housetools.user.search_snippets",
    "housetools.user.read_snippet"};

// Offered when the snippet library is on, the workspace runs on this machine and the turn is not restricted.
bool snippets_offered_with_library(const ToolOfferSettings& s, const ToolOfferFlags& f) {
  return s.house_snippets && s.runs_locally() && !f.restricted;
}

constexpr ToolDeclaration kSnippetsTools[] = {
    {.name = "user_snippets_stash",
     .description = "Stash a reusable snippet into the user's snippet library.",
     .aliases = kUserSnippetsStashAliases,
     .schema = &input_schema<SnippetStashInput>,
     .fills_input = &input_fills<SnippetStashInput>,
     .offered = &snippets_offered_with_library},
    {.name = "user_snippets_search",
     .description = "Search the user's snippet library for reusable snippets.",
     .aliases = kUserSnippetsSearchAliases,
     .schema = &input_schema<SnippetSearchInput>,
     .fills_input = &input_fills<SnippetSearchInput>,
     .offered = &snippets_offered_with_library},
};

// A snippet call's receipt: its label, nothing for one that failed.
std::vector<RoundSummaryItem> snippet_receipt_lines(const ToolResult& result, bool failed) {
  if (failed) return {summary::NothingToReport{}};
  return note_receipt_lines(snippet_summary_label(*AnswerRecord<SnippetResultBody>(result)));
}

}  // namespace

const ToolFamily& snippets_tool_family() {
  static const ToolFamily family{.kind = ToolKind::Snippet,
                                 .labels = {"snippet", "Snippets", "Snippet failed", "Snippet stopped", "Snippets"},
                                 .tools = kSnippetsTools,
                                 .arm = &one_call_arm<&run_snippets>,
                                 .needs_folder = false,
                                 .batching = ToolBatching::kOneCall,
                                 .restated_call = &snippet_restated_call,
                                 .receipt_lines = &snippet_receipt_lines,
                                 .message_carries_content = true,
                                 .failure_heading = "Snippet failed.",
                                 .read_in_answer = &read_in_answer_of<SnippetResultBody>};
  return family;
}

}  // namespace quorvex::tools
