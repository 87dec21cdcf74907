#pragma once
// A strict reader of the common chat-completions stream chunk that hands back its strings as spans
// of the payload, without building a JSON tree:
//
//   {"id": .., "model": "m", "choices": [{"index": 0, "delta": {"role": .., "content": "..",
//     "reasoning": "..", "tool_calls": [{"index": 0, "id": "..", "type": "function",
//     "function": {"name": "..", "arguments": ".."}}]}, "finish_reason": null}]}
//
// It knows only that shape. Any member it does not know (usage, error, reasoning details that are
// not empty, a tool call's extra content, ...), any value of an unexpected type, a duplicate
// member, an exponent, a lone surrogate, malformed UTF-8 or a nesting deeper than it follows makes
// it decline the payload, and the caller reads the payload as JSON instead. What it accepts is
// valid JSON, read as the JSON reader reads it.
//
//   ChunkSpanReader reader;
//   if (const ChunkSpans* spans = reader.read(payload)) { ... }   // valid until the next read

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::llm {

// One entry of a delta's "tool_calls". An empty text stands for a member that is absent, null
// or "".
struct ChunkToolCallSpans {
  std::uint64_t index = 0;  // 0 when absent or null
  std::string_view id;
  std::string_view name;       // function.name
  std::string_view arguments;  // function.arguments
};

// The members of a chunk that the stream parser reads. An empty text stands for a member that
// is absent, null or "".
struct ChunkSpans {
  std::string_view model;
  bool has_choice = false;  // "choices" holds at least one entry; the rest is of the first
  std::string_view finish_reason;
  bool has_delta = false;  // the first choice's "delta" is an object
  std::string_view content;
  std::string_view refusal;
  std::string_view reasoning;
  std::string_view reasoning_content;
  std::vector<ChunkToolCallSpans> tool_calls;
};

class ChunkSpanReader {
 public:
  // The chunk's members, or null when the payload is not of the known shape (or not JSON). The
  // spans point into the payload, or into the reader for strings that held escapes; both must
  // outlive their use, and the next read renews them.
  const ChunkSpans* read(std::string_view payload);

 private:
  ChunkSpans spans_;
  std::string unescaped_;  // the unescaped strings of one payload, back to back; never reallocated while read
};

}  // namespace quorvex::llm
