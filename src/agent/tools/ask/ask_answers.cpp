#include "agent/tools/ask/ask_answers.h"

#include <utility>
#include <vector>

#include "support/text.h"
#include "agent/tools/ask/ask_user_options.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {
namespace {

// The trimmed text of a text value; "" for anything else.
std::string text_of(const Json* value) {
  if (value == nullptr || !value->is_string()) return {};
  return trimmed(value->get_ref<const std::string&>());
}

std::string prompt_of(const Json& question, const std::string& id) {
  const Json* prompt = find_member(question, "prompt");
  std::string text = text_of(prompt != nullptr ? prompt : find_member(question, "question"));
  return text.empty() ? id : text;
}

std::string answer_text(const Json& answer, const std::vector<QuestionOption>& options) {
  const std::string type = text_of(find_member(answer, "type"));
  if (type == "option") {
    static const Json kNone = Json::array();
    const Json* chosen = find_member(answer, "optionIds");
    std::string joined;
    for (const std::string& label : map_option_ids_to_labels(chosen != nullptr ? *chosen : kNone, options)) {
      if (!joined.empty()) joined += ", ";
      joined += label;
    }
    return joined;
  }
  if (type == "other") return text_of(find_member(answer, "text"));
  return {};
}

}  // namespace

AskAnswers parse_ask_question(const Json& questions, const Json& answers) {
  AskAnswers read;
  if (!questions.is_array()) return read;
  std::vector<std::pair<std::string, std::string>> answered;
  for (const Json& question : questions) {
    const Json* id_value = find_member(question, "id");
    if (id_value == nullptr || !id_value->is_string()) continue;
    const std::string id = trimmed(id_value->get_ref<const std::string&>());
    const std::string prompt = prompt_of(question, id);
    std::string answer;
    if (const Json* given = find_member(answers, id); given != nullptr) {
      static const Json kNoOptions = Json::array();
      const Json* options = find_member(question, "options");
      answer = answer_text(*given, collect_option_items(options != nullptr ? *options : kNoOptions));
    }
    if (prompt.empty() && answer.empty()) continue;
    Json record = Json::object();
    if (!id.empty()) record["id"] = id;
    if (!prompt.empty()) record["prompt"] = prompt;
    if (!answer.empty()) {
      record["answer"] = answer;
      answered.emplace_back(id, answer);
    }
    read.records.push_back(std::move(record));
  }
  if (answered.size() == 1) {
    read.summary = answered.front().second;
  } else {
    for (const auto& [id, answer] : answered) {
      if (!read.summary.empty()) read.summary += "; ";
      read.summary += id + ": " + answer;
    }
  }
  return read;
}

ToolResult build_ask_result(const ToolCall& call, Json records, std::optional<std::string_view> content,
                            std::optional<std::string_view> error) {
  ToolResult result = tool_result_head(call, std::string(kAskWireKind));
  result.body["questions"] = std::move(records);
  if (content && !content->empty()) result.body["content"] = std::string(*content);
  if (error) result.body["error"] = std::string(*error);
  return result;
}

}  // namespace quorvex::tools
