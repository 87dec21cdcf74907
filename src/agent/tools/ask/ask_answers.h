#pragma once
// The user's answers to the ask tool's questions, read against the questions, and the result the
// model reads for the call.
//
// A question has a text `id` (trimmed; others are left out), a `prompt` (else, when `prompt` is
// absent, `question`; a blank or non-text one falls back to the id) and `options`. An answer is the
// one given under the question's id: {type "option", optionIds} (the chosen options' labels, joined
// with ", ") or {type "other", text} (the trimmed text).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/core/tool_call.h"
#include "agent/core/tool_result.h"
#include "agent/tools/ask/ask_input.h"
#include "records/description.h"

namespace quorvex::tools {

inline constexpr std::string_view kAskWireKind = "ask";

// One question of an ask result: {id, prompt, answer}, each when not empty. Read back from a stored
// result, each text is trimmed and `question` stands in for a blank prompt.
struct AskedQuestion {
  std::string id;
  std::string prompt;
  std::string question;  // read only: results written here never hold it
  std::string answer;
  bool operator==(const AskedQuestion&) const = default;
};
const records::RecordDescription<AskedQuestion>& describe(records::Tag<AskedQuestion>);

// The members an ask result adds to its head: `questions`, then `content` when not empty and
// `error` when given. Read back loosely (the content trimmed).
struct AskResultBody {
  std::vector<AskedQuestion> questions;
  std::string content;
  std::optional<std::string> error;
  bool operator==(const AskResultBody&) const = default;
};
const records::RecordDescription<AskResultBody>& describe(records::Tag<AskResultBody>);

struct AskAnswers {
  std::vector<AskedQuestion> records;  // per question with a prompt or an answer
  std::string summary;                 // one answer alone; else "id: answer" pairs joined with "; "
};

// With no answers the questions are listed alone.
AskAnswers parse_ask_question(const std::vector<AskQuestion>& questions,
                              const std::map<std::string, AskGivenAnswer>& answers);

// The body as read back from the members it writes: its texts trimmed.
AskResultBody ask_result_as_read(AskResultBody body);

// The head (wireKind "ask") with the body's members; its answer the body as read back.
ToolResult build_ask_result(const ToolCall& call, const AskResultBody& body);

}  // namespace quorvex::tools
