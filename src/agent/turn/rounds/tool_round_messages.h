#pragma once
// What the model reads back after a tool round: each call's result text (and its result record and parsed
// calls) from the dispatcher's execute output, with a rejection for every call that got no typed result;
// the EXPAND FAILURE text for calls of the reply that never became executable actions; and the opening
// line of a round whose reply carried no text of its own.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "llm/provider_chat_message.h"
#include "support/json.h"
#include "agent/core/tool_result.h"
#include "agent/receipts/tool_message_text.h"
#include "agent/receipts/receipt_line.h"
#include "agent/turn/rounds/expanded_tool_call.h"

namespace quorvex::turn {

// The turn's parsed calls by model tool call id.
using CallsById = std::map<std::string, std::vector<tools::wire::ReceiptLine>>;

inline constexpr std::string_view kNoTypedResult = "execute returned no tippable typed result.";

struct ExpandedToolResults {
  std::map<std::string, std::string> result_texts;  // call id -> the text the model reads
  std::map<std::string, tools::ToolResult> result_records;  // call id -> the result record
};

// Files a round's results by call id (loaded skills left out), merges their parsed calls into
// `calls_by_id` and records their ids in `called_with_parsed_calls`; then gives each round call that got
// neither a text nor any parsed call (even one with nothing to report) a rejection. Result texts are shaped
// by render_tool_message_text with the turn's CURRENT VERSIONS paths and the seated-file flag.
ExpandedToolResults expand_tool_results(const std::vector<llm::ProviderToolCall>& round_calls,
                                        std::span<const tools::ToolResult> results, CallsById& calls_by_id,
                                        std::vector<std::string>& called_with_parsed_calls,
                                        const std::vector<std::string>& current_versions_paths, bool seated_files);

// Appends the trimmed text unless it is empty or listed already.
void push_unique_trimmed(std::vector<std::string>& list, std::string_view text);

// The "EXPAND FAILURE: ..." text that tells the model which calls did not expand (at most 8 named).
std::string describe_expand_failure(const std::vector<ToolCallExpandNote>& notes);

// The reply's own text (trimmed) when it has one; else, in round 1 only, a stock line for a round that
// reads the workspace (when allowed) or "Let me do a search..." for a web search; else empty.
std::string pick_opening_line_for_tool_round(std::uint32_t round, std::string_view reply_text,
                                             const std::vector<ExpandedToolCall>& calls, bool allow_stock_line);

// The index of the stock line for the clock's nanoseconds since the epoch and the pick counter's previous
// value (wrapping 64-bit arithmetic), modulo 10.
std::size_t stock_opening_line_index(std::uint64_t now_ns, std::uint64_t previous_count);
// The ten stock lines.
std::string_view stock_opening_line(std::size_t index);

}  // namespace quorvex::turn
