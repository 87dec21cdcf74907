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
constexpr const char* kNotifyEvent = "vantor://host-turn-notify";

std::string kind_of(const Json& payload) { return payload["delta"].value("kind", std::string()); }

TEST(StreamedReplyFeed, ReasoningTextAndToolCallReachTheWindowInOrder) {
  LocalLlmProvider provider;
  provider.enqueue(ReplyScript()
                       .reasoning("Check")
                       .reasoning("ing the f\u00efle.")
                       .text("Here ")
                       .text("is ")
                       .text("the plan.")
                       .tool_call(0, "call_1", "workspace.read_files", R"({"paths":)")
                       .tool_call(0, "", "", R"(["a.txt"]})")
                       .finish("tool_calls")
                       .done());

  TestHostProcess host;
  auto answer =
      host.call("test_host_stream_reply",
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
    Json envelope = record;
    envelope.erase("delta");
    EXPECT_EQ(envelope.dump(),
              R"({"assistantLiveId":"assistant_test-host-turn","chatId":"chat-1","jobId":"","mode":"human",)"
              R"("sessionId":"test-host-session","threadId":"chat-1","turnId":"test-host-turn","wakeIndex":0,)"
              R"("windowLabel":"main"})")
        << "every record, the faces' too, names the turn in the same members";
  }
  EXPECT_EQ(feed.front().dump(),
            R"({"assistantLiveId":"assistant_test-host-turn","chatId":"chat-1","delta":{"kind":"attempt_start"},)"
            R"("jobId":"","mode":"human","sessionId":"test-host-session","threadId":"chat-1",)"
            R"("turnId":"test-host-turn","wakeIndex":0,"windowLabel":"main"})");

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
    shown = delta["fragment"] == true ? shown + delta["content"].get<std::string>()
                                      : delta["content"].get<std::string>();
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

  // The call's face is painted as its arguments grow; the last one shows them whole.
  std::vector<Json> faces;
  for (const Json& record : feed) {
    if (kind_of(record) == "paint_face") faces.push_back(record["delta"]["face"]);
  }
  ASSERT_FALSE(faces.empty());
  EXPECT_EQ(faces.back()["id"], "call_1");
  EXPECT_EQ(faces.back()["name"], "workspace_read_files");
  EXPECT_EQ(faces.back()["args"], (Json{{"paths", {"a.txt"}}}));

  auto exit = host.close_and_wait();
  EXPECT_EQ(exit.exit_code, 0) << exit.err;
}

TEST(StreamedReplyFeed, AFailedStreamFlushesTheAttemptThenSealsTheTurn) {
  LocalLlmProvider provider;
  provider.enqueue(ReplyScript::http_error(500, R"({"error":{"message":"down"}})"));
  TestHostProcess host;
  auto answer =
      host.call("test_host_stream_reply",
                Json{{"windowLabel", "main"}, {"chatId", "chat-2"}, {"endpoint", provider.chat_url()}});
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["ok"], false);
  std::vector<std::string> seen;
  for (const Json& event : host.events()) {
    if (event["event"] == kFeedEvent) seen.push_back("feed " + kind_of(event["payload"]));
    if (event["event"] == kNotifyEvent)
      seen.push_back("notify " + event["payload"]["action"].get<std::string>());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"feed attempt_start", "notify seal_host_turn"}));
  const Json seal = host.next_event(kNotifyEvent).value_or(Json());
  EXPECT_EQ(seal["target"], "main");
  EXPECT_EQ(seal["payload"]["windowLabel"], "main");
  EXPECT_EQ(seal["payload"]["body"]["status"], "failed");
  EXPECT_EQ(seal["payload"]["body"]["chatId"], "chat-2");
  EXPECT_EQ(seal["payload"]["body"]["turnId"], "test-host-turn");
  EXPECT_EQ(seal["payload"]["body"]["error"], (*answer)["error"]) << "the seal carries the call's error";
}

}  // namespace
}  // namespace quorvex::turn
