#include "orchestrator/driver/wake_diagnostics.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorvex::orchestrator {
namespace {

TEST(WakeDiagnosticsTest, BailoutNoticeKeepsItsTextsAsPassed) {
  const std::string closing =
      "You were spinning out vs taking action. You have enough to act. Act on the minimum mutation(s) that moves "
      "this forward regardless of what comes after by calling the tool(s) now. You can re-assess where you stand in "
      "the subsequent turn.";
  EXPECT_EQ(bailout_closing_paragraph().size(), 235U);
  EXPECT_EQ(bailout_closing_paragraph(), closing);
  EXPECT_EQ(format_bailout_notice(" use vite ", "write main.tsx\n"),
            "Your reasoning was halted at the bailout threshold. Here is what you concluded:\n\nDECISIONS:\n use vite "
            "\n\nNEXT MOVE:\nwrite main.tsx\n\n\n" +
                closing);
  EXPECT_EQ(format_bailout_notice("", ""),
            "Your reasoning was halted at the bailout threshold. Here is what you concluded:\n\nDECISIONS:\n\n\n"
            "NEXT MOVE:\n\n\n" +
                closing);
}

TEST(WakeDiagnosticsTest, ToolRequiredDiagnosticIsOneFixedSystemMessage) {
  const llm::ProviderChatMessage message = wake_tool_required_diagnostic();
  const std::string expected =
      R"({"codingChatTool":"files_to_pass_coding_agent_this_turn","kind":"roduzazed_tool_required",)"
      R"("reason":"empty_tool_calls","requiredFields":["existing_files_to_edit","new_files_to_create",)"
      R"("instructions_to_coding_agent_this_turn"],"toolChoice":"required"})";
  EXPECT_EQ(expected.size(), 249U);
  EXPECT_EQ(message.role, "system");
  EXPECT_EQ(message.content, expected);
  EXPECT_FALSE(message.cache_ephemeral);
  EXPECT_FALSE(message.context_slot.has_value());
  EXPECT_FALSE(message.tool_calls.has_value());
  EXPECT_FALSE(message.tool_call_id.has_value());
  EXPECT_FALSE(message.images.has_value());
  EXPECT_EQ(wake_tool_required_diagnostic().content, expected);
}

TEST(WakeDiagnosticsTest, ToolCallMissCodes) {
  struct Case {
    const char* error;
    bool miss;
  };
  for (const Case& c : {Case{"vantor.empty_completion", true}, Case{"vantor.lost_tool_calls", true},
                        Case{"vantor.empty_completion: no choices", true},
                        Case{"vantor.lost_tool_calls: the stream ended", false},
                        Case{"  vantor.lost_tool_calls\n", true}, Case{"vantor.empty_completio", false},
                        Case{"vantor.lost_tool_call", false}, Case{"VANTOR.EMPTY_COMPLETION", false},
                        Case{"vantor.provider_http: 500", false}, Case{"", false}, Case{"x vantor.lost_tool_calls", false}}) {
    EXPECT_EQ(is_tool_call_miss_code(c.error), c.miss) << "'" << c.error << "'";
  }
}

TEST(WakeDiagnosticsTest, JoinsTheNonBlankCallNames) {
  std::vector<llm::ProviderToolCall> calls(3);
  calls[0].function.name = "inspect_file";
  calls[1].function.name = "  ";
  calls[2].function.name = " search_repo ";
  EXPECT_EQ(join_nonblank_item_texts(calls), "inspect_file, search_repo");
  EXPECT_EQ(join_nonblank_item_texts({}), "");
}

}  // namespace
}  // namespace quorvex::orchestrator
