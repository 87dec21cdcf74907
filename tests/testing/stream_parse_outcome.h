#pragma once
// What a stream chunk parser showed and kept of a stream, as one comparable text, and the same chunk
// made to be read as JSON: the test and the fuzz target of the chunk span reader compare the two
// readings through these.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "llm/stream_chunk_parser.h"
#include "support/json.h"

namespace quorvex::testing {

// The same chunk with a member in front that the span reader does not know, so the parser reads it
// as JSON; the member means nothing to the parser.
inline std::string with_unknown_member(std::string_view payload) {
  constexpr std::string_view kJsonSpace = " \t\r\n";
  const std::size_t open = payload.find_first_not_of(kJsonSpace);
  if (open == std::string_view::npos || payload[open] != '{') return std::string(payload);
  const std::size_t next = payload.find_first_not_of(kJsonSpace, open + 1);
  const bool empty = next != std::string_view::npos && payload[next] == '}';
  return std::string(payload.substr(0, open + 1)) + (empty ? "\"x_unread\":0" : "\"x_unread\":0,") +
         std::string(payload.substr(open + 1));
}

// Everything a parser showed and kept of the payloads, each sent as one "data:" event in turn.
inline std::string parse_outcome(const std::vector<std::string>& payloads, llm::StreamParserLimits limits = {}) {
  using namespace llm;
  std::string seen;
  StreamChunkParser parser("requested/model", "OpenRouter", [&](const StreamDelta& delta) {
    if (const auto* content = std::get_if<ContentDelta>(&delta)) {
      seen += "content" + std::string(content->replace ? " replace" : "") + ": " + content->text + "\n";
    } else if (const auto* reasoning = std::get_if<ReasoningDelta>(&delta)) {
      seen += "reasoning: " + reasoning->text + "\n";
    } else if (const auto* call = std::get_if<ToolCallDelta>(&delta)) {
      seen += "call " + std::to_string(call->index) + " " + call->id + " " + call->name + ": " + call->arguments + "\n";
    }
  }, limits);
  for (const auto& payload : payloads) {
    const StreamStep step = parser.feed("data: " + payload + "\n\n");
    seen += "step " + std::to_string(static_cast<int>(step)) + (parser.progress() ? " progress" : "") + "\n";
    if (step != StreamStep::more) break;
  }
  const StreamedCompletion done = parser.completion(Json::object());
  seen += "error: " + parser.error() + "\ncontent: " + parser.content() + "\nreasoning: " + parser.reasoning() +
          "\nmodel: " + done.model + "\nfinish: " + done.raw_finish_reason + "\ntool deltas: " +
          std::to_string(parser.tool_delta_count()) + "\nusage: " + std::to_string(done.usage.total_tokens) +
          "\ndetails: " +
          (done.reasoning_details ? done.reasoning_details->dump(-1, ' ', false, Json::error_handler_t::replace)
                                  : "none") +
          "\n";
  for (const auto& slot : parser.tool_slots()) {
    if (!slot) {
      seen += "slot: none\n";
      continue;
    }
    seen += "slot: " + slot->id + " " + slot->function.name + " " + slot->function.arguments + " " +
            slot->thought_signature.value_or("-") + "\n";
  }
  return seen;
}

}  // namespace quorvex::testing
