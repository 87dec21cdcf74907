#include "orchestrator/driver/wake_diagnostics.h"

#include "support/json.h"
#include "support/text.h"

namespace quorvex::orchestrator {
namespace {

constexpr std::string_view kClosingParagraph =
    "You were spinning out vs taking action. You have enough to act. Act on the minimum mutation(s) that moves "
    "this forward regardless of what comes after by calling the tool(s) now. You can re-assess where you stand in "
    "the subsequent turn.";

}  // namespace

std::string_view bailout_closing_paragraph() { return kClosingParagraph; }

std::string format_bailout_notice(std::string_view decisions, std::string_view next_move) {
  std::string notice = "Your reasoning was halted at the bailout threshold. Here is what you concluded:\n\nDECISIONS:\n";
  notice += decisions;
  notice += "\n\nNEXT MOVE:\n";
  notice += next_move;
  notice += "\n\n";
  notice += kClosingParagraph;
  return notice;
}

llm::ProviderChatMessage wake_tool_required_diagnostic() {
  const Json diagnostic = {
      {"kind", "roduzazed_tool_required"},
      {"toolChoice", "required"},
      {"codingChatTool", "files_to_pass_coding_agent_this_turn"},
      {"requiredFields", {"existing_files_to_edit", "new_files_to_create", "instructions_to_coding_agent_this_turn"}},
      {"reason", "empty_tool_calls"}};
  return llm::new_chat_message("system", diagnostic.dump());
}

bool is_tool_call_miss_code(std::string_view error) {
  const std::string_view code = trim_white_space(error);
  return code.starts_with("vantor.empty_completion") || code == "vantor.lost_tool_calls";
}

std::string join_nonblank_item_texts(std::span<const llm::ProviderToolCall> calls) {
  std::string joined;
  for (const llm::ProviderToolCall& call : calls) {
    const std::string_view name = trim_white_space(call.function.name);
    if (name.empty()) continue;
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

}  // namespace quorvex::orchestrator
