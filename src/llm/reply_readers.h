#pragma once
// Small readers that take what a caller needs out of a chat-completions reply: the text of a
// message's content, the arguments of the first tool call, the reasoning text, and the structured
// answer of a streamed completion. All return new owned texts; "blank" means empty after trimming
// white space.

#include <optional>
#include <string>

#include "llm/stream_delta.h"
#include "support/json.h"

namespace quorvex::llm {

// A message's "content" value as text: a string trimmed; an array of parts (when some element is
// an object with "text" or "type") joined from its strings and string "text" members, trimmed; any
// other array, or an object, as its compact JSON text. Absent for blank results, null, booleans
// and numbers.
std::optional<std::string> message_content_text(const Json& content);

// The arguments of a message's first tool call: a string trimmed (absent when blank), an object
// or array as compact JSON text; absent otherwise. Later calls are never read.
std::optional<std::string> first_tool_call_arguments(const Json& message);

// The reasoning of a whole reply document (message at "/choices/0/message"): "reasoning", else
// "reasoning_content", else the texts of "reasoning_details" joined by blank lines. Empty when
// there is none.
std::string extract_completion_reasoning(const Json& reply);

// The first tool call's arguments, else the content (both trimmed); absent when both are blank.
std::optional<std::string> streamed_structured_text(const StreamedCompletion& completion);

// The message at "/choices/0/message" of a reply document, or nullptr.
const Json* reply_message(const Json& reply);

}  // namespace quorvex::llm
