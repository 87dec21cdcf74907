// A streamed model reply from the local provider, through the streaming client, the delta
// forwarding, the stream feed head and its relay, reaches the window as host-turn feed events of
// the headless test host.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/local_llm_provider.h"
#include "testing/test_host_process.h"

namespace quorvex::turn {
namespace {

using quorvex::testing::LocalLlmProvider;
using quorvex::testing::ReplyScript;
using quorvex::testing::TestHostProcess;

constexpr const char* kFeedEvent = "vantor://host-turn-feed";

std::string kind_of(const Json& payload) { return payload["delta"].value("kind", std::string()); }

TEST(StreamedReplyFeed, ReasoningTextAndToolCallReachTheWindowInOrder) {
  LocalLlmProvider provider;
  provider.enqueue(ReplyScript()
                       .reasoning("Check")
                       .reasoning("ing the f\u00efle.")
                       .text("Here ")
                       .text("is ")
                       .text("the plan.")
                       .tool_call(0, "call_1", "files_read", R"({"paths":)")
                       .tool_call(0, "", "", R"(["a.txt"]})")
                       .finish("tool_calls")
                       .done());

  TestHostProcess host;
  auto answer = host.call("test_host_stream_reply",
                          Json{{"windowLabel", "main"}, {"chatId", "chat-1"}, {"endpoint", provider.chat_url()}});
  ASSERT_TRUE(answer && (*answer)["ok"] == true) << (answer ? answer->dump() : "no answer");
  EXPECT_EQ((*answer)["value"], (Json{{"content", "Here is the plan."}, {"toolCalls", 1}}));

  std::vector<Json> feed;
  for (const Json& event : host.events()) {
    if (event["event"] != kFeedEvent) continue;
    EXPECT_EQ(event["target"], "main");
    feed.push_back(event["payload"]);
  }
  ASSERT_GE(feed.size(), 3u);
  for (const Json& record : feed) {
    EXPECT_EQ(record["chatId"], "chat-1");
    EXPECT_EQ(record["threadId"], "chat-1");
    EXPECT_EQ(record["windowLabel"], "main");
    EXPECT_EQ(record["turnId"], "test-host-turn");
    EXPECT_EQ(record["assistantLiveId"], "assistant_test-host-turn");
  }

  EXPECT_EQ(kind_of(feed.front()), "attempt_start") << "the attempt goes out before its text";
  std::string reasoning;
  std::string text;
  std::size_t last_reasoning = 0;
  std::size_t first_assistant = feed.size();
  for (std::size_t i = 0; i < feed.size(); ++i) {
    const Json& delta = feed[i]["delta"];
    const std::string kind = kind_of(feed[i]);
    if (kind != "reasoning" && kind != "assistant") continue;
    std::string& shown = kind == "reasoning" ? reasoning : text;
    shown = delta["fragment"] == true ? shown + delta["content"].get<std::string>() : delta["content"].get<std::string>();
    if (kind == "reasoning") last_reasoning = i;
    if (kind == "assistant") first_assistant = std::min(first_assistant, i);
  }
  EXPECT_EQ(reasoning, "Checking the f\u00efle.");
  EXPECT_EQ(text, "Here is the plan.");

  // The flush ends with the final frame of each lane, reasoning first, both closed and complete.
  const Json& final_reasoning = feed[feed.size() - 2];
  const Json& final_text = feed.back();
  EXPECT_EQ(kind_of(final_reasoning), "reasoning");
  EXPECT_EQ(kind_of(final_text), "assistant");
  for (const Json* frame : {&final_reasoning, &final_text}) {
    EXPECT_EQ((*frame)["delta"]["ingestClosed"], true);
    EXPECT_EQ((*frame)["delta"]["revealComplete"], true);
  }
  EXPECT_EQ(last_reasoning, feed.size() - 2);
  EXPECT_LT(first_assistant, feed.size());

  auto exit = host.close_and_wait();
  EXPECT_EQ(exit.exit_code, 0) << exit.err;
}

TEST(StreamedReplyFeed, AFailedStreamStillFlushesTheAttemptAndAnswersTheError) {
  LocalLlmProvider provider;
  provider.enqueue(ReplyScript::http_error(500, R"({"error":{"message":"down"}})"));
  TestHostProcess host;
  auto answer = host.call("test_host_stream_reply",
                          Json{{"windowLabel", "main"}, {"chatId", "chat-2"}, {"endpoint", provider.chat_url()}});
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["ok"], false);
  std::vector<std::string> kinds;
  for (const Json& event : host.events()) {
    if (event["event"] == kFeedEvent) kinds.push_back(kind_of(event["payload"]));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"attempt_start"}));
}

}  // namespace
}  // namespace quorvex::turn
