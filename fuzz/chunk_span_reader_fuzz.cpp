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
#include "testing/stream_parse_outcome.h"

namespace {

using namespace quorvex::llm;

using quorvex::testing::parse_outcome;
using quorvex::testing::with_unknown_member;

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
    StreamParserLimits limits;
  limits.max_tool_slots = 8;
  limits.max_reply_bytes = 2048;
  if (parse_outcome(payloads, limits) != parse_outcome(as_json, limits)) std::abort();
  return 0;
}
