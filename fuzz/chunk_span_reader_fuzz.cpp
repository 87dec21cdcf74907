// Fuzz target of the chunk span reader: whatever a payload holds, a payload the reader takes is
// JSON, and the stream parser's outcome is the same as when the payload is read as JSON (the same
// payload with a member in front that the span reader does not know).
//
// Input: payloads, one a line; each is sent as one "data:" event, in turn.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "llm/chunk_span_reader.h"
#include "llm/stream_chunk_parser.h"

namespace {

using namespace quorvex::llm;

std::string with_unknown_member(std::string_view payload) {
  const std::size_t open = payload.find_first_not_of(" \t");
  if (open == std::string_view::npos || payload[open] != '{') return std::string(payload);
  const std::size_t next = payload.find_first_not_of(" \t\r", open + 1);
  const bool empty = next != std::string_view::npos && payload[next] == '}';
  return std::string(payload.substr(0, open + 1)) + (empty ? "\"x_unread\":0" : "\"x_unread\":0,") +
         std::string(payload.substr(open + 1));
}

std::string outcome(const std::vector<std::string>& payloads) {
  std::string seen;
  StreamParserLimits limits;
  limits.max_tool_slots = 8;
  limits.max_reply_bytes = 2048;
  StreamChunkParser parser("m", "OpenRouter", [&](const StreamDelta& delta) {
    if (const auto* content = std::get_if<ContentDelta>(&delta)) {
      seen += (content->replace ? "C=" : "c+") + content->text + "\n";
    } else if (const auto* reasoning = std::get_if<ReasoningDelta>(&delta)) {
      seen += "r+" + reasoning->text + "\n";
    } else if (const auto* call = std::get_if<ToolCallDelta>(&delta)) {
      seen += "t" + std::to_string(call->index) + " " + call->id + " " + call->name + " " + call->arguments + "\n";
    }
  }, limits);
  for (const auto& payload : payloads) {
    const StreamStep step = parser.feed("data: " + payload + "\n");
    seen += std::to_string(static_cast<int>(step)) + (parser.progress() ? "p\n" : "\n");
    if (step != StreamStep::more) break;
  }
  const StreamedCompletion done = parser.completion(quorvex::Json::object());
  seen += parser.error() + "\n" + parser.content() + "\n" + parser.reasoning() + "\n" + done.model + "\n" +
          done.raw_finish_reason + "\n" + std::to_string(parser.tool_delta_count()) + "\n" +
          std::to_string(done.usage.total_tokens) + "\n" +
          (done.reasoning_details ? done.reasoning_details->dump(-1, ' ', false, quorvex::Json::error_handler_t::replace) : "") + "\n";
  for (const auto& slot : parser.tool_slots()) {
    if (slot) seen += slot->id + " " + slot->function.name + " " + slot->function.arguments + " " + slot->thought_signature.value_or("-");
    seen += "\n";
  }
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> payloads;
  std::vector<std::string> as_json;
  ChunkSpanReader reader;
  for (std::size_t from = 0; from <= input.size() && payloads.size() < 64;) {
    std::size_t end = input.find('\n', from);
    if (end == std::string_view::npos) end = input.size();
    const std::string payload(input.substr(from, end - from));
    from = end + 1;
    if (reader.read(payload) != nullptr && !nlohmann::json::accept(payload)) std::abort();
    const std::string unread = with_unknown_member(payload);
    if (reader.read(unread) != nullptr) std::abort();
    payloads.push_back(payload);
    as_json.push_back(unread);
  }
  if (outcome(payloads) != outcome(as_json)) std::abort();
  return 0;
}
