#pragma once
// What a streamed chat completion hands its caller as the reply grows, and
// what it returns at the end.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "llm/llm_usage.h"
#include "llm/provider_chat_message.h"
#include "support/json.h"

namespace quorvex::llm {

struct ContentDelta {
  std::string text;
  bool replace = false;  // true: text is the whole visible reply so far
};

struct ReasoningDelta {
  std::string text;
};

struct ToolCallDelta {
  std::string id;         // as accumulated so far; may be empty
  std::string name;       // as accumulated so far; may be empty
  std::string arguments;  // only the newly added part
  std::uint32_t index = 0;
};

using StreamDelta = std::variant<ContentDelta, ReasoningDelta, ToolCallDelta>;
using StreamDeltaSink = std::function<void(const StreamDelta&)>;

struct StreamedCompletion {
  std::string content;  // trimmed
  std::vector<ProviderToolCall> tool_calls;
  std::string model;
  std::string reasoning;  // trimmed
  std::string finish_reason;
  std::string raw_finish_reason;
  Json request_body;
  std::optional<Json> reasoning_details;  // a JSON array, absent when empty
  LlmUsage usage;
};

}  // namespace quorvex::llm
