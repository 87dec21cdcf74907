// The pure steps of a designer wake and round: the message list, the verdict read from the reply's
// tool calls, the design text grown from a verdict, and the transcript of the chat's stored thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orchestrator/designer/design_system_file.h"
#include "orchestrator/designer/designer_fight.h"
#include "orchestrator/designer/designer_texts.h"
#include "orchestrator/designer/designer_transcript.h"
#include "orchestrator/designer/designer_wake.h"

namespace quorvex::orchestrator::designer {
namespace {

llm::ProviderToolCall call(const std::string& name, const std::string& arguments) {
  llm::ProviderToolCall made;
  made.id = "call_" + name;
  made.function.name = name;
  made.function.arguments = arguments;
  return made;
}

TEST(DesignerMessages, SeatsOnlyNonBlankContext) {
  struct Case {
    const char* design;
    const char* transcript;
    std::vector<std::string> roles;
  };
  const Case cases[] = {
      {"", " \n", {"system", "user"}},
      {"# Design system\n\nCalm.", "", {"system", "system", "user"}},
      {"  ", "Make it calm.", {"system", "system", "user"}},
      {"# Design system", "Make it calm.", {"system", "system", "system", "user"}},
  };
  for (const Case& c : cases) {
    const auto messages = build_designer_messages(true, "A pricing page", "", c.design, c.transcript);
    ASSERT_EQ(messages.size(), c.roles.size()) << c.design << "|" << c.transcript;
    for (std::size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(messages[i].role, c.roles[i]);
    EXPECT_EQ(messages.front().content, kDesignerMandate);
    EXPECT_FALSE(messages.front().cache_ephemeral);
    EXPECT_FALSE(messages.front().context_slot.has_value());
    EXPECT_EQ(messages.back().content, "Begin the design fight. The WHAT: A pricing page");
    EXPECT_FALSE(messages.back().cache_ephemeral);
  }
  const auto full = build_designer_messages(false, "brief", "Cut the CTA.", "# Design system", "Make it calm.");
  EXPECT_EQ(full[1].content, "# Design system");
  EXPECT_TRUE(full[1].cache_ephemeral);
  EXPECT_EQ(full[1].context_slot, 1);
  EXPECT_EQ(full[2].content, "Make it calm.");
  EXPECT_TRUE(full[2].cache_ephemeral);
  EXPECT_EQ(full[2].context_slot, 0);
  EXPECT_EQ(full[3].content, designer_user_message(false, "brief", "Cut the CTA."));
}

TEST(DesignerVerdictReading, ReadsTheCallsInOrder) {
  struct Case {
    const char* name;
    std::vector<llm::ProviderToolCall> calls;
    DesignerVerdict expected;
  };
  const std::string challenge = R"({"findings":"f","proposed_stance":"Calm.","must_change":"Cut the CTA."})";
  const Case cases[] = {
      {"no calls", {}, {}},
      {"a challenge", {call("issue_design_challenge", challenge)}, {"Cut the CTA.", "Calm.", "", false}},
      {"a sign-off", {call("mark_design_signed_off", R"({"summary":"Done."})")}, {"", "", "Done.", true}},
      {"both tools",
       {call("issue_design_challenge", challenge), call("mark_design_signed_off", R"({"summary":"Done."})")},
       {"Cut the CTA.", "Calm.", "Done.", true}},
      {"a name with spaces", {call("  mark_design_signed_off \n", R"({"summary":"S"})")}, {"", "", "S", true}},
      {"another letter case", {call("Mark_Design_Signed_Off", R"({"summary":"S"})")}, {}},
      {"an unknown tool", {call("files_make_edits", "{}")}, {}},
      {"the later challenge wins, missing fields empty",
       {call("issue_design_challenge", challenge), call("issue_design_challenge", R"({"must_change":"Second."})")},
       {"Second.", "", "", false}},
      {"arguments that are not JSON", {call("issue_design_challenge", "{not json")}, {}},
      {"fields that are not strings",
       {call("issue_design_challenge", R"({"must_change":3,"proposed_stance":["x"]})"),
        call("mark_design_signed_off", R"({"summary":null})")},
       {"", "", "", true}},
      {"the sign-off stays set", {call("mark_design_signed_off", "[]"), call("issue_design_challenge", challenge)},
       {"Cut the CTA.", "Calm.", "", true}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_designer_verdict(c.calls), c.expected) << c.name;
}

TEST(DesignText, GrowsFromStancesAndASignOffSummary) {
  struct Case {
    const char* name;
    std::string text;
    DesignerVerdict verdict;
    std::string expected;
  };
  const Case cases[] = {
      {"first stance", "", {"c", "  Calm and sparse. ", "", false}, "# Design system\n\nCalm and sparse.\n"},
      {"stance appended", "# Design system\n\nCalm.\n", {"c", "One accent.", "", false},
       "# Design system\n\nCalm.\n\n---\n\nOne accent."},
      {"summary into a blank text", " ", {"", "", " Delivered. ", true}, "# Design system\n\nDelivered.\n"},
      {"summary beside a text", "# Design system\n\nCalm.\n", {"", "", "Delivered.", true}, "# Design system\n\nCalm.\n"},
      {"stance then summary", "", {"", "Calm.", "Delivered.", true}, "# Design system\n\nCalm.\n"},
      {"nothing", "kept as it is  ", {"c", " ", "", false}, "kept as it is  "},
  };
  for (const Case& c : cases) EXPECT_EQ(grow_design_text(c.text, c.verdict), c.expected) << c.name;
}

TEST(DesignerTranscript, ReadsTheThreadsTurns) {
  const Json thread = Json::parse(R"({
    "id": "chat-1",
    "turns": [
      {"id": "t1", "userMessage": {"role": "user", "content": "Make it calm."},
       "rawEvents": [
         {"type": "message", "role": "user", "content": "Make it calm.\r\n"},
         {"type": "message", "role": "assistant", "content": "thinking...", "metadata": {"reasoning": true}},
         {"type": "function_call", "name": "files_create_new"},
         {"type": "message", "role": "assistant", "content": "  Shipped the calm page.  "}]},
      {"id": "t2", "userMessage": {"role": "user", "content": "Now the footer."},
       "rawEvents": [{"type": "message", "role": "assistant", "content": [{"text": "not a string"}]},
                     {"type": "message", "role": "assistant", "content": " "}]}
    ]})");
  EXPECT_EQ(designer_transcript(thread), "Make it calm.\n\nShipped the calm page.\n\nNow the footer.");
  // A stored thread has turns, never a "messages" array.
  EXPECT_EQ(designer_transcript(Json::parse(R"({"messages": [{"role": "user", "content": "x"}]})")), "");
  EXPECT_EQ(designer_transcript(Json::parse(R"({"turns": []})")), "");
  EXPECT_EQ(designer_transcript(Json()), "");
}

}  // namespace
}  // namespace quorvex::orchestrator::designer
