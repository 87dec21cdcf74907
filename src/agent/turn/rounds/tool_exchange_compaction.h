#pragma once
// Keeping a turn's tool exchanges short and current. The wire messages are the turn's assistant tool-call
// messages and the tool messages answering them, kept apart from the conversation and copied into its tail
// after each round. After a round, the exchanges it supersedes are removed (settle, compact); fully recorded
// earlier exchanges are pruned to the summary lines of their parsed calls (prune); pruned ones are
// re-rendered as their entries age and removed once those expire (refresh).
//
// An exchange is an assistant message with tool calls and the tool messages that directly follow it and
// answer one of its calls.

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "llm/provider_chat_message.h"
#include "support/json.h"
#include "agent/core/tool_result.h"
#include "agent/turn/rounds/tool_round_messages.h"

namespace quorvex::turn {

// The call ids of each exchange that was pruned (or kept whole and marked done).
using CompactedGroups = std::vector<std::vector<std::string>>;

// What the summary lines are rendered with: the turn's CURRENT VERSIONS paths (none in seated-file mode).
struct ToolSummaryContext {
  std::vector<std::string> current_versions_paths;
};

// The ids of the calls whose parsed calls hold a terminal entry and no command run.
std::set<std::string> terminal_only_calls(const CallsById& calls_by_id);

// When the round holds a successful query result: the ids of the calls that recorded query paths.
std::set<std::string> query_path_calls(std::span<const tools::ToolResult> results, const CallsById& calls_by_id);

// Before the round's own messages are appended: rewrites the earlier exchanges whose files the round touched
// again (reseated files). Every earlier exchange stays, once and in its place: one the round wholly
// supersedes keeps its call and its tool message, with references in place of the stale file bodies.
void settle_tool_round_wires(std::span<const tools::ToolResult> results, std::vector<llm::ProviderChatMessage>& wire,
                             CallsById& calls_by_id, std::vector<std::string>& called_with_parsed_calls,
                             CompactedGroups& groups, const std::vector<std::string>& touched_paths, bool seated_files);

// The tool messages answering the ids keep their text, with the seated bodies of the stale paths hung as
// one-line references and those paths no longer seated.
void retire_tool_exchanges(std::vector<llm::ProviderChatMessage>& wire, const std::set<std::string>& ids,
                           const std::vector<std::string>& stale_paths);

// Removes the ids from the turn's records and their calls and tool messages from the wire; an assistant
// message left without calls goes with its whole run.
void compact_tool_exchanges(std::vector<llm::ProviderChatMessage>& wire, CallsById& calls_by_id,
                            std::vector<std::string>& called_with_parsed_calls, CompactedGroups& groups,
                            const std::set<std::string>& ids);

// Replaces the tool messages of fully recorded exchanges not yet done by the summaries of their calls; file
// exchanges in seated-file mode, query exchanges and calls whose summary is blank stay whole.
void prune_tool_exchanges(std::vector<llm::ProviderChatMessage>& wire, const CallsById& calls_by_id,
                          const ToolSummaryContext& context, CompactedGroups& groups, bool seated_files);

// Re-renders the summaries of the done exchanges and ages their entries; one whose entries expired keeps the
// text it has.
void refresh_compacted_tool_messages(std::vector<llm::ProviderChatMessage>& wire, CallsById& calls_by_id,
                                     std::vector<std::string>& called_with_parsed_calls,
                                     const ToolSummaryContext& context, CompactedGroups& groups, bool seated_files);

// The arguments text without the bulky text fields (`content`, `exact_text_to_replace`, `replacement_text`,
// `exact_text`, `text`) at the top level and inside `arguments`, `edits`, `actions` and `payloads`; text that
// is not JSON unchanged.
std::string strip_bulky_arguments(std::string_view arguments);

// Puts the next-move notice headed by the user's date line as the system message of context slot 10.
void seat_next_move_nudge(std::vector<llm::ProviderChatMessage>& messages, std::string_view date_line);

}  // namespace quorvex::turn
