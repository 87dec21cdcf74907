#include "agent/tools/ask/ask_user_results.h"

#include <optional>
#include <vector>

#include "records/member_readers.h"
#include "support/text.h"
#include "records/ask_option.h"
#include "agent/core/tool_wire_text.h"

namespace quorvex::tools {
namespace {

// One question of an ask result, its texts trimmed.
struct AskedQuestion {
  std::string id;
  std::string text;  // `prompt`, else `question`
  std::vector<Json> options;  // the options that name an id or a label (records::read_ask_option)
  std::string answer;
};

AskedQuestion read_question(const Json& value) {
  AskedQuestion question;
  question.id = string_member(value, "id");
  question.text = string_member(value, "prompt");
  if (question.text.empty()) question.text = string_member(value, "question");
  question.answer = string_member(value, "answer");
  if (const Json* options = array_member(value, "options")) {
    for (const Json& option : *options) {
      std::optional<Json> kept = records::read_ask_option(option);
      if (kept) question.options.push_back(std::move(*kept));
    }
  }
  return question;
}

// The questions of an array member; empty when it is missing or no array.
std::vector<AskedQuestion> read_questions(const Json& holder) {
  std::vector<AskedQuestion> questions;
  const Json* found = array_member(holder, "questions");
  if (found == nullptr) return questions;
  for (const Json& question : *found) questions.push_back(read_question(question));
  return questions;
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
  const std::vector<AskedQuestion> source = emitted && records::is_non_empty_array_member(*emitted, "questions")
                                                ? read_questions(*emitted)
                                                : read_questions(result);
  Json questions = Json::array();
  for (const AskedQuestion& question : source) {
    if (question.id.empty() && question.text.empty()) continue;
    Json recorded = Json::object();
    if (!question.id.empty()) recorded["id"] = question.id;
    if (!question.text.empty()) recorded["prompt"] = question.text;
    if (!question.options.empty()) recorded["options"] = question.options;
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
