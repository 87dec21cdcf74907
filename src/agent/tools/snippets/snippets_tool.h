#pragma once
// The snippet tools of the agent: `user_snippets_stash` keeps a text in the user's snippet library,
// `user_snippets_search` finds snippets by text or loads one by id. The agent acts as the creator "agent"
// and sees only the snippets visible to it. Also what the receipts make of a snippet result.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/description.h"
#include "sqlite/set_aside.h"
#include "agent/core/tool_call.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {

inline constexpr std::string_view kSnippetStash = "stash";
inline constexpr std::string_view kSnippetSearch = "search";
inline constexpr std::string_view kSnippetLoad = "load";

// The tool's own members of a snippet result, written once and read back loosely by the receipts (a
// value that is no text reads as empty, a count that is no whole number as none).
struct SnippetResultBody {
  std::string snippet_kind;              // `snippetKind`
  std::string snippet_id;                // `snippetId`; left out when empty
  std::string query;                     // left out when empty
  std::optional<std::int64_t> hit_count;  // `hitCount`: a search's always, another's only above 0
  std::string content;                   // left out when empty
  std::optional<std::string> error;
  bool operator==(const SnippetResultBody&) const = default;
};
const records::RecordDescription<SnippetResultBody>& describe(records::Tag<SnippetResultBody>);

// What a done receipt observes of a snippet call.
struct SnippetObservation {
  std::string kind;
  std::optional<std::string> snippet_id;
  std::optional<std::string> query;
  std::string mode;
  std::optional<std::uint64_t> hit_count;
};
const records::RecordDescription<SnippetObservation>& describe(records::Tag<SnippetObservation>);

// How one snippet call ended. The dispatcher records `result` with an error receipt carrying `error` when
// that is set, else with a finished receipt carrying `result_text` and `observation` (the kind's own done
// label applies).
struct SnippetToolOutcome {
  ToolResult result;
  std::optional<std::string> error;
  std::string result_text;
  SnippetObservation observation;
  // Libraries found damaged and set aside on the way; the caller tells the window.
  std::vector<sqlite::SetAsideStore> set_aside;
};

// Runs one snippet call against the library in `snippets_folder`, opened for this call only. Stashes for
// `user_snippets_stash` (by any spelling); otherwise loads by `id` or searches by `query` (`limit` 1 to 50,
// default 20). Blocking: run it on the blocking pool.
SnippetToolOutcome run_snippets_tool(const std::filesystem::path& snippets_folder, std::string_view thread_id,
                                     const ToolCall& call);

// The snippet tool result: the call's head, `wireKind` "snippet", `snippetKind`; `snippetId`, `query` and
// `content` when not empty; `hitCount` always for a search, else only above 0; `error` whenever given.
ToolResult snippet_call_observation(const ToolCall& call, std::string_view operation, std::string_view snippet_id,
                                    std::string_view query, std::uint64_t hit_count, std::string_view content,
                                    const std::optional<std::string>& error);

// "✓ Loaded snippet: …", "✓ Stashed snippet: …" or "✓ Searched snippets: \"…\" — N snippet(s)"; none for
// anything else.
std::optional<std::string> snippet_summary_label(const SnippetResultBody& result);

}  // namespace quorvex::tools
