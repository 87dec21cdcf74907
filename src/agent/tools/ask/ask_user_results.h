#pragma once
// What the tool receipts and the transcript make of an ask-the-user result: the summary lines, the answer
// text the model reads and the fire receipt's details.

#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"
#include "agent/core/round/receipt_details.h"

namespace quorvex::tools {

// The answer text of questions the user left unanswered.
inline constexpr std::string_view kNoAnswer = "(no answer)";

// "✓ Asked: {question}" and "Answer: {answer}" lines of the answered questions; none when no line results.
std::optional<std::string> ask_summary_text(const Json& result);

// The trimmed answers of the questions one per line, else the trimmed content; none when both are empty.
std::optional<std::string> ask_answers_text(const Json& result);

// "USER ANSWERED: " with the answers one per line (else the result's content), or "(no answer)".
std::string ask_transcript_answer(const Json& result);

// The questions (ids, prompts and options) as wire arguments; absent arguments when none is usable.
ToolReceiptDetails ask_receipt_details(const Json& result, std::string_view tool_name);

// The canonical wire name of the trimmed name, else the trimmed name; "user_ask_question" when blank.
std::string ask_tool_wire_name(std::string_view tool_name);

}  // namespace quorvex::tools
