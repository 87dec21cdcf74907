#include "llm/reply_readers.h"

#include <array>
#include <string_view>
#include <vector>

#include "support/text.h"

namespace quorvex::llm {

namespace {

std::optional<std::string> non_blank_trimmed(std::string_view text) {
  std::string_view core = trim_white_space(text);
  if (core.empty()) return std::nullopt;
  return std::string(core);
}

std::optional<std::string> compact_reply_text(const Json& value) {
  Result<std::string> text = to_json_text(value);
  if (!text.ok()) return std::nullopt;
  return std::move(text).value();
}

bool is_content_part(const Json& element) {
  return element.is_object() && (element.contains("text") || element.contains("type"));
}

}  // namespace

const Json* reply_message(const Json& reply) {
  static const Json::json_pointer kMessage("/choices/0/message");
  if (!reply.is_object() || !reply.contains(kMessage)) return nullptr;
  return &reply.at(kMessage);
}

std::optional<std::string> message_content_text(const Json& content) {
  if (content.is_string()) return non_blank_trimmed(content.get_ref<const std::string&>());
  if (content.is_array()) {
    bool has_parts = false;
    for (const Json& element : content) has_parts = has_parts || is_content_part(element);
    if (has_parts) {
      std::string joined;
      for (const Json& element : content) {
        if (element.is_string()) {
          joined += element.get_ref<const std::string&>();
        } else if (element.is_object()) {
          auto text = element.find("text");
          if (text != element.end() && text->is_string()) joined += text->get_ref<const std::string&>();
        }
      }
      return non_blank_trimmed(joined);
    }
    return compact_reply_text(content);
  }
  if (content.is_object()) return compact_reply_text(content);
  return std::nullopt;
}

std::optional<std::string> first_tool_call_arguments(const Json& message) {
  if (!message.is_object()) return std::nullopt;
  auto calls = message.find("tool_calls");
  if (calls == message.end() || !calls->is_array() || calls->empty()) return std::nullopt;
  const Json& first = calls->front();
  if (!first.is_object()) return std::nullopt;
  auto function = first.find("function");
  if (function == first.end() || !function->is_object()) return std::nullopt;
  auto arguments = function->find("arguments");
  if (arguments == function->end()) return std::nullopt;
  if (arguments->is_string()) return non_blank_trimmed(arguments->get_ref<const std::string&>());
  if (arguments->is_object() || arguments->is_array()) return compact_reply_text(*arguments);
  return std::nullopt;
}

std::string extract_completion_reasoning(const Json& reply) {
  const Json* message = reply_message(reply);
  if (message == nullptr || !message->is_object()) return {};
  for (const char* key : {"reasoning", "reasoning_content"}) {
    auto member = message->find(key);
    if (member != message->end() && member->is_string()) {
      if (auto text = non_blank_trimmed(member->get_ref<const std::string&>())) return *text;
    }
  }
  auto details = message->find("reasoning_details");
  if (details == message->end() || !details->is_array()) return {};
  std::string joined;
  for (const Json& element : *details) {
    std::optional<std::string> piece;
    const Json* chosen = nullptr;
    if (element.is_object()) {
      // The first member present wins even when it holds nothing usable.
      for (const char* key : {"text", "summary", "content"}) {
        auto member = element.find(key);
        if (member != element.end()) {
          chosen = &*member;
          break;
        }
      }
    }
    if (chosen != nullptr && chosen->is_string()) piece = non_blank_trimmed(chosen->get_ref<const std::string&>());
    if (!piece && element.is_string()) piece = non_blank_trimmed(element.get_ref<const std::string&>());
    if (!piece) continue;
    if (!joined.empty()) joined += "\n\n";
    joined += *piece;
  }
  return joined;
}

std::optional<std::string> streamed_structured_text(const StreamedCompletion& completion) {
  if (!completion.tool_calls.empty()) {
    if (auto arguments = non_blank_trimmed(completion.tool_calls.front().function.arguments)) return arguments;
  }
  return non_blank_trimmed(completion.content);
}

}  // namespace quorvex::llm
