#include "llm/provider_message_list.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorvex::llm {
namespace {

ProviderChatMessage flagged(std::string content) {
  ProviderChatMessage message = new_chat_message("system", content);
  message.cache_ephemeral = true;
  return message;
}

const Json kCachedPart = Json::parse(R"([{"type":"text","text":"ctx","cache_control":{"type":"ephemeral"}}])");

TEST(LlmProviderMessageListTest, EmptyList) {
  EXPECT_TRUE(provider_messages_with_cache_control({}, "anthropic/x").empty());
  EXPECT_TRUE(trace_messages_json({}).empty());
}

TEST(LlmProviderMessageListTest, CacheFormFollowsFlagAndModel) {
  struct Case {
    bool flag;
    std::string model;
    Json content;
  };
  const std::vector<Case> cases{
      {true, "Anthropic/claude-opus-5", kCachedPart},
      {true, "  vendor/CLAUDE-x  ", kCachedPart},
      {true, "openai/gpt-5", Json("ctx")},
      {false, "anthropic/claude-opus-5", Json("ctx")},
  };
  for (const Case& c : cases) {
    ProviderChatMessage message = c.flag ? flagged("ctx") : new_chat_message("system", "ctx");
    const std::vector<Json> out = provider_messages_with_cache_control(std::vector{message}, c.model);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["content"], c.content) << c.model;
  }
  const std::vector<Json> empty = provider_messages_with_cache_control(std::vector{flagged("")}, "anthropic/x");
  EXPECT_EQ(empty[0]["content"], Json::parse(R"([{"type":"text","text":"","cache_control":{"type":"ephemeral"}}])"));
}

TEST(LlmProviderMessageListTest, PassesEveryRoleInOrder) {
  ProviderToolCall signed_call{"c1", "function", {"edit", "not json"}, "sig"};
  ProviderChatMessage with_calls = new_assistant_tool_calls_message("  ", {signed_call});
  const std::vector<ProviderChatMessage> messages{new_chat_message("system", "s"), new_user_message("u"),
                                                  with_calls, new_tool_result_message("", "r"),
                                                  new_assistant_tool_calls_message("done", {})};
  const std::vector<Json> out = provider_messages_with_cache_control(messages, "mistral/x");
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0], Json::parse(R"({"role":"system","content":"s"})"));
  EXPECT_EQ(out[1], Json::parse(R"({"role":"user","content":"u"})"));
  // The stored tool-call form: arguments as held, the signature under its own key.
  EXPECT_EQ(out[2], Json::parse(R"({"role":"assistant","content":"  ","tool_calls":[
      {"id":"c1","type":"function","function":{"name":"edit","arguments":"not json"},
       "thought_signature":"sig"}]})"));
  EXPECT_EQ(out[3], Json::parse(R"({"role":"tool","content":"r","tool_call_id":""})"));
  EXPECT_EQ(out[4], Json::parse(R"({"role":"assistant","content":"done"})"));
}

TEST(LlmProviderMessageListTest, AddsFamilyReasoning) {
  ProviderChatMessage reply = new_chat_message("assistant", "x");
  reply.reasoning = "why";
  EXPECT_EQ(provider_messages_with_cache_control(std::vector{reply}, "deepseek/r1")[0]["reasoning_content"], "why");
}

TEST(LlmProviderMessageListTest, TraceFormIsRoleAndContentOnly) {
  ProviderToolCall call{"c1", "function", {"edit", "{}"}, std::nullopt};
  ProviderChatMessage with_calls = new_assistant_tool_calls_message("text", {call});
  with_calls.reasoning = "r";
  const std::vector<Json> out = trace_messages_json(std::vector{flagged("ctx"), with_calls});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], Json::parse(R"({"role":"system","content":"ctx"})"));
  EXPECT_EQ(out[1], Json::parse(R"({"role":"assistant","content":"text"})"));
}

}  // namespace
}  // namespace quorvex::llm
