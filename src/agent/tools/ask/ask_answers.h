#pragma once
// The user's answers to the ask tool's questions, read against the questions, and the result the
// model reads for the call.
//
// A question is an object with a text `id` (trimmed; others are left out), a `prompt` (else, when
// `prompt` is absent, `question`; a blank or non-text one falls back to the id) and `options`. An
// answer is the member of the answers object under the question's id: {type "option", optionIds}
// (the chosen options' labels, joined with ", ") or {type "other", text} (the trimmed text).

#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"
#include "agent/core/tool_call.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {

inline constexpr std::string_view kAskWireKind = "ask";

struct AskAnswers {
  Json records = Json::array();  // {id, prompt, answer}, each when not empty, per question with any
  std::string summary;           // one answer alone; else "id: answer" pairs joined with "; "
};

// With an empty answers object (or any value that is not an object) the questions are listed alone.
AskAnswers parse_ask_question(const Json& questions, const Json& answers);

// The head (wireKind "ask"), `questions` (the records), then `content` when given and not empty
// and `error` when given.
ToolResult build_ask_result(const ToolCall& call, Json records, std::optional<std::string_view> content,
                            std::optional<std::string_view> error);

}  // namespace quorvex::tools
