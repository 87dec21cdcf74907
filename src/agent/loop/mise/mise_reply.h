#pragma once
// Reading the mise-en-place side call's answer: the arguments of its tool call as a record, the
// ui_work word normalised to one of four values and the file list cleaned of blanks and repeats.
// Pure.

#include <string>
#include <string_view>
#include <vector>

#include "agent/loop/mise/mise_side_call.h"
#include "llm/provider_chat_message.h"
#include "records/replies/mise_arguments.h"
#include "support/result.h"

namespace quorvex::host_turn {

inline constexpr const char* kMiseNoToolCall = "mise tool_choice miss: no tool call";
inline constexpr const char* kMiseEmptyArguments = "mise tool call had empty arguments";
inline constexpr const char* kMiseArgumentsParseFailed = "mise tool arguments parse failed: ";

// The arguments as the model wrote them (trimmed) and as read.
struct MiseArgumentsRead {
  std::string text;
  records::MiseArguments arguments;
};

// The first call named agent_mise_en_place, else the first call; its trimmed arguments read as one
// JSON value (an object, or the three fields as an array). Fails with one of the three texts above
// (the last followed by the reader's message).
Result<MiseArgumentsRead> parse_mise_tool_arguments(const std::vector<llm::ProviderToolCall>& calls);

// Trimmed, ASCII letters lower-cased, blanks and hyphens made underscores: "existing" and
// "existing_styles", "new" and "new_styles", "both"; anything else is not applicable.
MiseUiWork parse_ui_work(std::string_view text);

// Trimmed, backslashes made slashes, blanks and exact repeats dropped, first-seen order.
std::vector<std::string> dedupe_files_to_load(const std::vector<std::string>& paths);

// The answer as the turn takes it: user_expects trimmed (blank: "(unparsed)"), ui_work normalised
// and, only with the file tree, the cleaned file list (otherwise none, whatever the model sent).
MiseAnswer mise_answer_of(const records::MiseArguments& arguments, bool file_tree);

}  // namespace quorvex::host_turn
