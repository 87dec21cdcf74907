#pragma once
// What the tool receipts make of an ask-the-user result: the summary lines and the answer text the
// model reads.

#include <optional>
#include <string>
#include <string_view>

#include "agent/tools/ask/ask_answers.h"

namespace quorvex::tools {

// The answer text of questions the user left unanswered.
inline constexpr std::string_view kNoAnswer = "(no answer)";

// "✓ Asked: {question}" and "Answer: {answer}" lines of the answered questions; none when no line results.
std::optional<std::string> ask_summary_text(const AskResultBody& result);

// The trimmed answers of the questions one per line, else the trimmed content; none when both are empty.
std::optional<std::string> ask_answers_text(const AskResultBody& result);

}  // namespace quorvex::tools
