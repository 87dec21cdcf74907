#include "llm/topic_title.h"

#include <gtest/gtest.h>

#include <thread>

#include "llm_task_runner.h"
#include "testing/local_llm_provider.h"

namespace quorvex::llm {
namespace {

using quorvex::testing::LocalLlmProvider;
using quorvex::testing::ReplyScript;

class LlmTopicTitle : public ::testing::Test {
 protected:
  TopicTitleRequest request(std::string text, std::chrono::milliseconds pause = std::chrono::milliseconds(1)) {
    TopicTitleRequest in;
    in.text = std::move(text);
    in.thread_id = " thread-7 ";
    in.api_key = "key-3";
    in.model_id = "vendor/chat-model";
    in.referer = "https://example.test";
    in.cancel = token_;
    in.retry.pause = pause;
    in.openrouter_url = provider_.openrouter_chat_url();
    in.transfers = loop_.client();
    return in;
  }

  std::optional<std::optional<std::string>> run(TopicTitleRequest in) {
    return test_support::run_llm_task<std::optional<std::string>>(runtime_,
                                                             [in]() { return generate_topic_title(in); });
  }

  LocalLlmProvider provider_;
  http::TransferLoop loop_;
  runtime::CancellationToken token_;
  runtime::Runtime runtime_{runtime::RuntimeOptions{2, 2}};
};

TEST_F(LlmTopicTitle, BlankTextSendsNothing) {
  auto title = run(request(" \n\t "));
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(*title, std::optional<std::string>(""));
  EXPECT_TRUE(provider_.chat_requests().empty());
}

TEST_F(LlmTopicTitle, ThreeWordTitleFromTheFirstLine) {
  provider_.enqueue(ReplyScript::json_reply(
      ReplyScript::chat_completion_json("\n\n\"Fixing Flaky Build Scripts.\"\nSecond line")));
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "\u00e9";
  auto title = run(request("  " + text));
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(*title, std::optional<std::string>("Fixing Flaky Build"));

  auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 1u);
  const Json& body = sent[0].body;
  EXPECT_EQ(body["stream"], false);
  EXPECT_EQ(body["temperature"], 0.0);
  EXPECT_EQ(body["max_tokens"], 5000);
  EXPECT_EQ(body["session_id"], "thread-7");
  ASSERT_EQ(body["messages"].size(), 2u);
  EXPECT_EQ(body["messages"][0]["role"], "system");
  EXPECT_EQ(body["messages"][0]["content"], std::string(kTopicTitleSystemPrompt));
  EXPECT_EQ(body["messages"][0]["content"].get<std::string>().size(), 70u);
  std::string expected;
  for (int i = 0; i < 4000; ++i) expected += "\u00e9";
  EXPECT_EQ(body["messages"][1]["content"], expected);
}

TEST_F(LlmTopicTitle, ClaudeOnOpenRouterKeepsItsTokenLimit) {
  provider_.enqueue(ReplyScript::json_reply(ReplyScript::chat_completion_json("Gate Review")));
  TopicTitleRequest in = request("review the gate");
  in.model_id = "anthropic/claude-sonnet-4";
  auto title = run(in);
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(*title, std::optional<std::string>("Gate Review"));
  auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body["reasoning"], (Json{{"effort", "high"}}));
  EXPECT_EQ(sent[0].body["max_tokens"], 5000);
}

TEST_F(LlmTopicTitle, EmptyOrPlaceholderRepliesGiveEmptyTitle) {
  Json null_content = ReplyScript::chat_completion_json("");
  null_content["choices"][0]["message"]["content"] = nullptr;
  provider_.enqueue(ReplyScript::json_reply(null_content));
  provider_.enqueue(ReplyScript::json_reply(ReplyScript::chat_completion_json("New Chat")));
  provider_.enqueue(ReplyScript::json_reply(ReplyScript::chat_completion_json("new chat")));
  EXPECT_EQ(run(request("hello")), std::optional<std::optional<std::string>>(std::string()));
  EXPECT_EQ(run(request("hello")), std::optional<std::optional<std::string>>(std::string()));
  EXPECT_EQ(run(request("hello")), std::optional<std::optional<std::string>>(std::string("new chat")));
  EXPECT_EQ(provider_.chat_requests().size(), 3u);
}

TEST_F(LlmTopicTitle, FinalErrorEndsAtOnceOthersAreTriedThreeTimes) {
  provider_.enqueue(ReplyScript::http_error(401, R"({"error":{"message":"bad key"}})"));
  auto unauthorised = run(request("hello", std::chrono::hours(1)));
  ASSERT_TRUE(unauthorised.has_value());
  EXPECT_EQ(*unauthorised, std::nullopt);
  EXPECT_EQ(provider_.chat_requests().size(), 1u);

  for (int i = 0; i < 3; ++i) provider_.enqueue(ReplyScript::http_error(500, "down"));
  auto failing = run(request("hello"));
  ASSERT_TRUE(failing.has_value());
  EXPECT_EQ(*failing, std::nullopt);
  EXPECT_EQ(provider_.chat_requests().size(), 4u);

  provider_.enqueue(ReplyScript::http_error(429, "slow down"));
  provider_.enqueue(ReplyScript::json_reply(ReplyScript::chat_completion_json("Second Try")));
  auto recovered = run(request("hello"));
  ASSERT_TRUE(recovered.has_value());
  EXPECT_EQ(*recovered, std::optional<std::string>("Second Try"));
  EXPECT_EQ(provider_.chat_requests().size(), 6u);
}

TEST_F(LlmTopicTitle, CancelDuringThePauseSendsNoSecondRequest) {
  provider_.enqueue(ReplyScript::http_error(500, "down"));
  std::jthread canceller([this] {
    for (int i = 0; i < 2000 && provider_.chat_requests().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    token_.cancel();
  });
  auto title = run(request("hello", std::chrono::hours(1)));
  ASSERT_TRUE(title.has_value()) << "the pause ignored the token";
  EXPECT_EQ(*title, std::nullopt);
  EXPECT_EQ(provider_.chat_requests().size(), 1u);
}

}  // namespace
}  // namespace quorvex::llm
