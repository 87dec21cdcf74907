#include "llm/structured_output.h"

#include "llm/reply_readers.h"
#include "support/text.h"

namespace quorvex::llm {

std::vector<std::string> structured_output_candidates(const Json& reply) {
  std::vector<std::string> candidates;
  const Json* message = reply_message(reply);
  if (message == nullptr || !message->is_object()) return candidates;
  if (auto arguments = first_tool_call_arguments(*message)) candidates.push_back(std::move(*arguments));
  if (auto content = message->find("content"); content != message->end()) {
    if (auto text = message_content_text(*content)) candidates.push_back(std::move(*text));
  }
  if (auto parsed = message->find("parsed"); parsed != message->end()) {
    if (parsed->is_object() || parsed->is_array()) {
      if (Result<std::string> text = to_json_text(*parsed); text.ok()) candidates.push_back(std::move(text).value());
    } else if (parsed->is_string()) {
      std::string_view core = trim_white_space(parsed->get_ref<const std::string&>());
      if (!core.empty()) candidates.emplace_back(core);
    }
  }
  return candidates;
}

std::string invalid_structured_output_error(std::string_view error, std::size_t candidate_bytes) {
  return "invalid structured output: " + std::string(error) + " (" + std::to_string(candidate_bytes) + " bytes)";
}

}  // namespace quorvex::llm
