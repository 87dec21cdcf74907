#include "agent/tools/ask/ask_tool.h"

#include "agent/tools/ask/ask_arm.h"
#include "agent/tools/ask/ask_input.h"

namespace quorvex::tools {
namespace {

constexpr std::string_view kUserAskQuestionAliases[] = {"user.ask_question", "ask_question"};

constexpr ToolDeclaration kAskTools[] = {
    {.name = "user_ask_question",
     .description =
         "Ask the user a structured multiple-choice question when you hit a real decision fork you cannot resolve from "
         "context or defaults. Use instead of listing options in chat. Each question needs at least 2 options; put "
         "your "
         "recommendation first with (Recommended). Do not use for things you can answer from the workspace.",
     .aliases = kUserAskQuestionAliases,
     .schema = &ask_schema},
};

}  // namespace

const ToolFamily& ask_tool_family() {
  static const ToolFamily family{.kind = ToolKind::Ask,
                                 .labels = {"ask", "Answered Question", "Ask failed", "Ask stopped", "Ask Question"},
                                 .tools = kAskTools,
                                 .arm = &one_call_arm<&ask_user_question>,
                                 .needs_folder = false,
                                 .batching = ToolBatching::kOneCall};
  return family;
}

}  // namespace quorvex::tools
