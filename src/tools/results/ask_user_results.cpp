#include "tools/results/ask_user_results.h"

#include <vector>

#include "support/text.h"
#include "tools/ask_user_options.h"
#include "tools/tool_wire_text.h"

namespace quorvex::tools {
namespace {

constexpr std::string_view kNoAnswer = "(no answer)";

// One question of an ask result, its texts trimmed.
struct AskedQuestion {
  std::string id;
  std::string text;  // `prompt`, else `question`
  std::vector<QuestionOption> options;
  std::string answer;
};

AskedQuestion read_question(const Json& value) {
  AskedQuestion question;
  question.id = string_member(value, "id");
  question.text = string_member(value, "prompt");
  if (question.text.empty()) question.text = string_member(value, "question");
  question.answer = string_member(value, "answer");
  if (value.is_object()) {
    if (auto options = value.find("options"); options != value.end() && options->is_array()) {
      for (const Json& option : *options) {
        question.options.push_back({string_member(option, "id"), string_member(option, "label")});
      }
    }
  }
  return question;
}

// The questions of an array member; empty when it is missing or no array.
std::vector<AskedQuestion> read_questions(const Json& holder) {
  std::vector<AskedQuestion> questions;
  if (!holder.is_object()) return questions;
  auto found = holder.find("questions");
  if (found == holder.end() || !found->is_array()) return questions;
  for (const Json& question : *found) questions.push_back(read_question(question));
  return questions;
}

bool has_nonempty_array(const Json& holder, std::string_view key) {
  if (!holder.is_object()) return false;
  auto found = holder.find(key);
  return found != holder.end() && found->is_array() && !found->empty();
}

}  // namespace

std::optional<std::string> ask_summary_text(const Json& result) {
  std::vector<std::string> lines;
  for (const AskedQuestion& question : read_questions(result)) {
    if (!question.text.empty()) lines.push_back("✓ Asked: " + question.text);
    if (!question.answer.empty()) lines.push_back("Answer: " + question.answer);
  }
  if (lines.empty()) return std::nullopt;
  return join_lines(lines);
}

std::optional<std::string> ask_answers_text(const Json& result) {
  std::vector<std::string> answers;
  for (const AskedQuestion& question : read_questions(result)) {
    if (!question.answer.empty()) answers.push_back(question.answer);
  }
  std::string text = answers.empty() ? string_member(result, "content") : trimmed(join_lines(answers));
  if (text.empty()) return std::nullopt;
  return text;
}

std::string ask_transcript_answer(const Json& result) {
  const std::string text = ask_answers_text(result).value_or(std::string());
  if (text.empty() || text == kNoAnswer) return "USER ANSWERED: (no answer)";
  return "USER ANSWERED: " + text;
}

ToolReceiptDetails ask_receipt_details(const Json& result, std::string_view tool_name) {
  const Json* emitted = nullptr;
  if (result.is_object()) {
    if (auto found = result.find("emittedArguments"); found != result.end()) emitted = &*found;
  }
  const std::vector<AskedQuestion> source = emitted && has_nonempty_array(*emitted, "questions")
                                                ? read_questions(*emitted)
                                                : read_questions(result);
  Json questions = Json::array();
  for (const AskedQuestion& question : source) {
    if (question.id.empty() && question.text.empty()) continue;
    Json recorded = Json::object();
    if (!question.id.empty()) recorded["id"] = question.id;
    if (!question.text.empty()) recorded["prompt"] = question.text;
    Json options = Json::array();
    for (const QuestionOption& option : question.options) {
      if (option.id.empty() && option.label.empty()) continue;
      Json kept = Json::object();
      if (!option.id.empty()) kept["id"] = option.id;
      if (!option.label.empty()) kept["label"] = option.label;
      options.push_back(std::move(kept));
    }
    if (!options.empty()) recorded["options"] = std::move(options);
    questions.push_back(std::move(recorded));
  }
  if (questions.empty()) return {ask_tool_wire_name(tool_name), "", true};
  return {ask_tool_wire_name(tool_name), mint_wire_arguments(Json{{"questions", std::move(questions)}}),
          false};
}

std::string ask_tool_wire_name(std::string_view tool_name) {
  return receipt_tool_name(tool_name, "user_ask_question");
}

}  // namespace quorvex::tools
