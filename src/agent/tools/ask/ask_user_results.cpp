#include "agent/tools/ask/ask_user_results.h"

#include <optional>
#include <vector>

#include "support/text.h"

namespace quorvex::tools {
namespace {

// The question's `prompt`, else its `question`.
const std::string& question_text(const AskedQuestion& question) {
  return question.prompt.empty() ? question.question : question.prompt;
}

}  // namespace

std::optional<std::string> ask_summary_text(const AskResultBody& result) {
  std::vector<std::string> lines;
  for (const AskedQuestion& question : result.questions) {
    if (const std::string& text = question_text(question); !text.empty()) lines.push_back("✓ Asked: " + text);
    if (!question.answer.empty()) lines.push_back("Answer: " + question.answer);
  }
  if (lines.empty()) return std::nullopt;
  return join_lines(lines);
}

std::optional<std::string> ask_answers_text(const AskResultBody& result) {
  std::vector<std::string> answers;
  for (const AskedQuestion& question : result.questions) {
    if (!question.answer.empty()) answers.push_back(question.answer);
  }
  std::string text = answers.empty() ? result.content : trimmed(join_lines(answers));
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace quorvex::tools
