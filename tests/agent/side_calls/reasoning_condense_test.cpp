// The reasoning a round's assistant message keeps, by model family and length, and the condensing
// side call against a scripted provider on 127.0.0.1 for texts over 9999 characters.

#include "agent/side_calls/reasoning_condense.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "http/transfer_loop.h"
#include "runtime/run_task.h"
#include "support/text_clip.h"
#include "testing/local_llm_provider.h"

namespace quorvex::gates {
namespace {

using quorvex::testing::LocalLlmProvider;
using quorvex::testing::ReplyScript;

// A text of `count` characters, two bytes each.
std::string long_text(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "\xc3\xa9";  // é
  return text;
}

// A one-shot reply whose assistant calls the condenser with `condensed`.
ReplyScript condensed_reply(const std::string& condensed) {
  const Json function{{"name", "vantor_reasoning_condense"}, {"arguments", Json{{"condensed", condensed}}.dump()}};
  const Json call{{"id", "call_1"}, {"type", "function"}, {"function", function}};
  const Json message{{"role", "assistant"}, {"content", nullptr}, {"tool_calls", Json::array({call})}};
  return ReplyScript::json_reply(
      Json{{"id", "c1"},
           {"object", "chat.completion"},
           {"model", "vendor/agent"},
           {"choices", Json::array({Json{{"index", 0}, {"finish_reason", "tool_calls"}, {"message", message}}})},
           {"usage", {{"prompt_tokens", 4000}, {"completion_tokens", 90}, {"total_tokens", 4090}}}});
}

class ReasoningCondenseTest : public ::testing::Test {
 protected:
  CondenseTurn turn(std::string model = "vendor/agent") {
    CondenseTurn t;
    t.model = std::move(model);
    t.api_key = "key-1";
    t.endpoint = provider_.base_url();
    t.thread_id = "chat-1";
    t.provider.transfers = loop_.client();
    t.cancel = token_;
    return t;
  }

  CondenseResult run(llm::ProviderChatMessage& target, const llm::StreamedCompletion& reply, CondenseTurn t) {
    return runtime::testing::run_task<CondenseResult>(
        runtime_, [&target, &reply, t]() { return condense_reasoning(target, reply, t); },
        std::chrono::seconds(30));
  }

  LocalLlmProvider provider_;
  http::TransferLoop loop_;
  runtime::CancellationToken token_;
  runtime::Runtime runtime_{runtime::RuntimeOptions{2, 2}};
};

TEST_F(ReasoningCondenseTest, WhatTheMessageKeepsWithoutASideCall) {
  const Json details = Json::array({Json{{"type", "reasoning.text"}, {"text", "step"}}});
  const Json earlier = Json::array({Json{{"type", "reasoning.text"}, {"text", "earlier"}}});
  struct Case {
    const char* name;
    std::string model;
    std::string reasoning;
    std::optional<Json> reply_details;
    std::optional<std::string> kept;
    std::optional<Json> details_after;  // the target starts with `earlier`
    std::string api_key = "key-1";
  };
  const std::string longest = long_text(kLongestKeptReasoning);
  const std::vector<Case> cases = {
      {"a short text, trimmed", "vendor/agent", "  Thinking it over.\n", details, "Thinking it over.", details},
      {"exactly 9999 characters", "vendor/agent", longest, std::nullopt, longest, earlier},
      {"a blank text", "vendor/agent", " \n ", std::nullopt, std::nullopt, earlier},
      {"null details leave the target's", "vendor/agent", "Fine.", Json(nullptr), "Fine.", earlier},
      {"Anthropic keeps details only", "anthropic/claude-sonnet-4", long_text(20000), details, std::nullopt, details},
      {"Gemini 3 keeps details only", "google/gemini-3-pro", "Short.", details, std::nullopt, details},
      {"GLM drops details", "z-ai/glm-4.6", " Short. ", details, "Short.", std::nullopt},
      {"no key: cut without a call", "vendor/agent", "  " + long_text(20000), std::nullopt, longest, earlier, " "},
  };
  for (const Case& c : cases) {
    llm::ProviderChatMessage target = llm::new_chat_message("assistant", "Reading the file.");
    target.reasoning = "old";
    target.reasoning_details = earlier;
    llm::StreamedCompletion reply;
    reply.reasoning = c.reasoning;
    reply.reasoning_details = c.reply_details;
    CondenseTurn t = turn(c.model);
    t.api_key = c.api_key;
    CondenseResult result = run(target, reply, t);
    EXPECT_EQ(target.reasoning, c.kept) << c.name;
    EXPECT_EQ(target.reasoning_details, c.details_after) << c.name;
    EXPECT_TRUE(result.traces.empty()) << c.name;
    EXPECT_EQ(result.usage, llm::LlmUsage{}) << c.name;
  }
  EXPECT_TRUE(provider_.chat_requests().empty());
}

TEST_F(ReasoningCondenseTest, ALongTextIsCondensedInTheSameVoice) {
  provider_.enqueue(condensed_reply("  I read the cache and keyed it by user.  "));
  llm::ProviderChatMessage target = llm::new_chat_message("assistant", "");
  llm::StreamedCompletion reply;
  reply.reasoning = long_text(10000);
  CondenseResult result = run(target, reply, turn());
  EXPECT_EQ(target.reasoning, "I read the cache and keyed it by user.");
  ASSERT_EQ(result.traces.size(), 1u);
  EXPECT_EQ(result.traces[0].side_call_title, "REASONING CONDENSE");
  EXPECT_EQ(result.traces[0].side_call_schema_name, "vantor_reasoning_condense");
  EXPECT_FALSE(result.traces[0].error.has_value());
  EXPECT_EQ(result.usage.prompt_tokens, 4000u);

  const auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 1u);
  const Json& body = sent[0].body;
  EXPECT_EQ(body["tools"][0]["function"]["name"], "vantor_reasoning_condense");
  ASSERT_EQ(body["messages"].size(), 2u);
  EXPECT_EQ(body["messages"][0]["content"], reasoning_condense_instruction());
  EXPECT_EQ(character_count(reasoning_condense_instruction()), 179u);
  EXPECT_EQ(body["messages"][1]["content"], reply.reasoning);
}

TEST_F(ReasoningCondenseTest, AFailedCallCutsTheTextAndLeavesItsTrace) {
  struct Case {
    const char* name;
    ReplyScript reply;
    std::chrono::milliseconds time_limit;
    std::string error;  // the trace's; "" when the call succeeded
    bool counted;       // the call's usage counts
  };
  std::vector<Case> cases;
  cases.push_back({"a final provider error", ReplyScript::http_error(400, R"({"error":{"message":"too long"}})"),
                   kReasoningCondenseTimeout, "400", false});
  cases.push_back({"no reply in time", ReplyScript().stall_before_head(), std::chrono::milliseconds(300),
                   "reasoning_condense_timeout", false});
  cases.push_back({"a blank condensed text", condensed_reply("   "), kReasoningCondenseTimeout, "", true});
  const std::string text = long_text(12000);
  for (Case& c : cases) {
    LocalLlmProvider provider;
    provider.enqueue(std::move(c.reply));
    llm::ProviderChatMessage target = llm::new_chat_message("assistant", "");
    llm::StreamedCompletion reply;
    reply.reasoning = text;
    CondenseTurn t = turn();
    t.endpoint = provider.base_url();
    t.time_limit = c.time_limit;
    CondenseResult result = run(target, reply, t);
    EXPECT_EQ(target.reasoning, long_text(kLongestKeptReasoning)) << c.name;
    ASSERT_EQ(result.traces.size(), 1u) << c.name;
    if (c.error.empty()) {
      EXPECT_FALSE(result.traces[0].error.has_value()) << c.name;
    } else {
      ASSERT_TRUE(result.traces[0].error.has_value()) << c.name;
      EXPECT_NE(result.traces[0].error.value_or("").find(c.error), std::string::npos) << c.name;
    }
    EXPECT_EQ(result.usage.prompt_tokens, c.counted ? 4000u : 0u) << c.name;
    provider.stop();
  }
}

TEST_F(ReasoningCondenseTest, AStoppedTurnCutsWithoutACall) {
  token_.cancel();
  llm::ProviderChatMessage target = llm::new_chat_message("assistant", "");
  llm::StreamedCompletion reply;
  reply.reasoning = long_text(15000);
  CondenseResult result = run(target, reply, turn());
  EXPECT_EQ(target.reasoning, long_text(kLongestKeptReasoning));
  EXPECT_TRUE(result.traces.empty());
  EXPECT_TRUE(provider_.chat_requests().empty());
}

}  // namespace
}  // namespace quorvex::gates
