#include "cli/cli_replies.h"

#include <gtest/gtest.h>

namespace quorvex::cli {
namespace {

TEST(HandleReceipt, NamesTheChatOnlyWhenTheAnswerHasOne) {
  const std::string folder = "/home/ana/shop";
  const std::string head = "  \u2714 Roduzazed Lite is on it.\n  Folder  /home/ana/shop\n";
  const std::string tail = "\n  Come back in Quorvex when you want the result.\n\n";
  EXPECT_EQ(format_handle_receipt(Json::parse(R"({"ok":true,"threadId":" t-1 "})"), folder),
            head + "  Chat    t-1\n" + tail);
  EXPECT_EQ(format_handle_receipt(Json::parse(R"({"ok":true,"thread_id":"t-2"})"), folder),
            head + "  Chat    t-2\n" + tail);
  EXPECT_EQ(format_handle_receipt(Json::parse(R"({"ok":true})"), folder), head + tail);
  EXPECT_EQ(format_handle_receipt(Json::parse(R"({"ok":true,"threadId":7})"), folder), head + tail);
}

TEST(OneshotReply, PrintsTheTextAndTellsAFailedTurn) {
  const struct {
    const char* reply;
    PrintedReply expected;
  } cases[] = {
      {R"({"ok":true,"assistantText":"Done.\n","status":"turn_complete"})", {"Done.\n", "", false}},
      {R"({"ok":true,"assistant_text":"Done."})", {"Done.\n", "", false}},
      {R"({"ok":true,"assistantText":"Partly.","status":"cancelled"})", {"Partly.\n", "\n  cancelled\n\n", false}},
      {R"({"ok":true,"status":"failed"})", {"", "\n  failed\n\n", true}},
      {R"({"ok":true,"error":"The provider refused.","status":"failed"})",
       {"", "\n  \u2716 The provider refused.\n\n", true}},
      {R"({"ok":true,"assistantText":"Half.","error":"Cut off."})", {"Half.\n", "\n  \u2716 Cut off.\n\n", true}},
      {R"j({"ok":false,"error":"vantor.stream_truncated:content_chars=18;tool_deltas=0;finish=(none)","status":"failed"})j",
       {"", "\n  \u2716 The provider returned an incomplete response.\n\n", true}},
      {R"({"ok":true,"error":"   ","status":"turn_complete"})", {"", "", false}},
      {R"({"ok":true})", {"", "", false}},
  };
  for (const auto& c : cases) {
    const PrintedReply printed = read_oneshot_reply(Json::parse(c.reply));
    EXPECT_EQ(printed.out, c.expected.out) << c.reply;
    EXPECT_EQ(printed.err, c.expected.err) << c.reply;
    EXPECT_EQ(printed.failed, c.expected.failed) << c.reply;
  }
}

}  // namespace
}  // namespace quorvex::cli
