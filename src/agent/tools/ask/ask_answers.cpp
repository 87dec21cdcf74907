#include "agent/tools/ask/ask_answers.h"

#include <utility>
#include <vector>

#include "agent/core/result_outcome.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/tools/ask/ask_user_options.h"
#include "records/loose_readers.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

std::string prompt_of(const AskQuestion& question, const std::string& id) {
  const std::optional<std::string>& prompt = question.prompt ? question.prompt : question.question;
  std::string text = prompt ? trimmed(*prompt) : std::string();
  return text.empty() ? id : text;
}

std::string answer_text(const AskGivenAnswer& answer, const std::vector<QuestionOption>& options) {
  if (answer.type == "option") {
    std::string joined;
    for (const std::string& label : map_option_ids_to_labels(answer.option_ids, options)) {
      if (!joined.empty()) joined += ", ";
      joined += label;
    }
    return joined;
  }
  if (answer.type == "other") return answer.text;
  return {};
}

}  // namespace

const records::RecordDescription<AskedQuestion>& describe(records::Tag<AskedQuestion>) {
  using R = AskedQuestion;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("AskedQuestion")
          .field("id", &R::id, Presence::kDefaulted, read_trimmed_text_or_empty)
          .omit_when_empty()
          .field("prompt", &R::prompt, Presence::kDefaulted, read_trimmed_text_or_empty)
          .omit_when_empty()
          .field("question", &R::question, Presence::kDefaulted, read_trimmed_text_or_empty)
          .omit_when_empty()
          .field("answer", &R::answer, Presence::kDefaulted, read_trimmed_text_or_empty)
          .omit_when_empty();
  return description;
}

const records::RecordDescription<AskResultBody>& describe(records::Tag<AskResultBody>) {
  using R = AskResultBody;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("AskResultBody")
          .field("questions", &R::questions, Presence::kDefaulted, records::read_records_of_list<AskedQuestion>)
          .field("content", &R::content, Presence::kDefaulted, read_trimmed_text_or_empty)
          .omit_when_empty()
          .field("error", &R::error, Presence::kDefaulted, read_text_or_none)
          .omit_when_absent();
  return description;
}

AskAnswers parse_ask_question(const std::vector<AskQuestion>& questions,
                              const std::map<std::string, AskGivenAnswer>& answers) {
  AskAnswers read;
  std::vector<std::pair<std::string, std::string>> answered;
  for (const AskQuestion& question : questions) {
    if (!question.id) continue;
    const std::string id = trimmed(*question.id);
    const std::string prompt = prompt_of(question, id);
    std::string answer;
    if (auto given = answers.find(id); given != answers.end()) {
      answer = answer_text(given->second, collect_option_items(question.options));
    }
    if (prompt.empty() && answer.empty()) continue;
    if (!answer.empty()) answered.emplace_back(id, answer);
    read.records.push_back(AskedQuestion{id, prompt, {}, std::move(answer)});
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

AskResultBody ask_result_as_read(AskResultBody body) {
  for (AskedQuestion& question : body.questions) {
    for (std::string* text : {&question.id, &question.prompt, &question.question, &question.answer}) *text = trimmed(*text);
  }
  body.content = trimmed(body.content);
  return body;
}

ToolResult build_ask_result(const ToolCall& call, const AskResultBody& body) {
  ToolResult result = tool_result_head(call, std::string(kAskWireKind));
  result.body = records::to_json_value(body);
  result.answer = make_tool_answer(
      ask_result_as_read(body),
      ResultOutcome{.error = trimmed(body.error.value_or(std::string())), .content = trimmed(body.content)});
  return result;
}

}  // namespace quorvex::tools
