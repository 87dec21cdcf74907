#include "llm/provider_chat_message.h"

#include <gtest/gtest.h>

namespace quorvex::llm {
namespace {

std::string stored_text(const ProviderChatMessage& message) { return stored_chat_message_json(message).dump(); }

TEST(LlmProviderChatMessage, ConstructorsSetRoleAndLeaveOptionalFieldsAbsent) {
  ProviderChatMessage system = new_chat_message("system", "be brief");
  EXPECT_EQ(system.role, "system");
  EXPECT_EQ(system.content, "be brief");
  EXPECT_FALSE(system.cache_ephemeral);
  EXPECT_FALSE(system.tool_calls || system.tool_call_id || system.reasoning || system.images ||
               system.metadata || system.context_slot);

  EXPECT_EQ(new_user_message("hi").role, "user");

  std::string id = "call_1";
  ProviderChatMessage tool = new_tool_result_message(id, "done");
  id[0] = 'X';  // the message keeps its own copy
  EXPECT_EQ(tool.role, "tool");
  EXPECT_EQ(tool.tool_call_id, "call_1");
  EXPECT_EQ(tool.content, "done");

  ProviderChatMessage assistant = new_assistant_tool_calls_message("", {});
  EXPECT_EQ(assistant.role, "assistant");
  ASSERT_TRUE(assistant.tool_calls.has_value());
  EXPECT_TRUE(assistant.tool_calls->empty());
}

TEST(LlmProviderChatMessage, RequestListReplacesOnlyWhenNonEmpty) {
  ProviderChatMessage message = with_request_list(new_user_message("look"), {"a.png", "b.png"});
  message = with_request_list(std::move(message), {});
  EXPECT_EQ(message.images, (std::vector<std::string>{"a.png", "b.png"}));
  message = with_request_list(std::move(message), {"c.png"});
  EXPECT_EQ(message.images, (std::vector<std::string>{"c.png"}));

  ProviderChatMessage plain = with_request_list(new_user_message("x"), {});
  EXPECT_FALSE(plain.images.has_value());
}

TEST(LlmProviderChatMessage, MetadataIsReplacedAndNeverStored) {
  ProviderChatMessage message = with_message_metadata(new_user_message("x"), Json{{"a", 1}});
  message = with_message_metadata(std::move(message), Json{{"b", 2}});
  EXPECT_EQ(*message.metadata, (Json{{"b", 2}}));
  message.context_slot = 3;
  message.images = std::vector<std::string>{"i.png"};
  EXPECT_EQ(stored_text(message), R"({"role":"user","content":"x"})");
}

TEST(LlmProviderChatMessage, StoredFormWritesPresentMembersInFieldOrder) {
  ProviderChatMessage user = new_user_message("hello");
  EXPECT_EQ(stored_text(user), R"({"role":"user","content":"hello"})");
  user.cache_ephemeral = true;
  EXPECT_EQ(stored_text(user), R"({"role":"user","content":"hello","cache_ephemeral":true})");

  EXPECT_EQ(stored_text(new_assistant_tool_calls_message("", {})),
            R"({"role":"assistant","content":"","tool_calls":[]})");

  ProviderToolCall signed_call{"c1", "function", {"read", "{}"}, "sig"};
  ProviderToolCall plain_call{"c2", "function", {"list", R"({"p":1})"}, std::nullopt};
  ProviderChatMessage assistant = new_assistant_tool_calls_message("ok", {signed_call, plain_call});
  assistant.reasoning = "because";
  assistant.reasoning_details = Json::array({Json{{"type", "text"}}});
  EXPECT_EQ(stored_text(assistant),
            R"({"role":"assistant","content":"ok","tool_calls":[)"
            R"({"id":"c1","type":"function","function":{"name":"read","arguments":"{}"},"thought_signature":"sig"},)"
            R"({"id":"c2","type":"function","function":{"name":"list","arguments":"{\"p\":1}"}}],)"
            R"("reasoning":"because","reasoning_details":[{"type":"text"}]})");

  EXPECT_EQ(stored_text(new_tool_result_message("c1", "r")), R"({"role":"tool","content":"r","tool_call_id":"c1"})");
}

TEST(LlmProviderChatMessage, ToolCallValueKeepsArgumentsAsTextAndSortsKeys) {
  ProviderToolCall call{"c1", "function", {"read", "{}"}, std::nullopt};
  Json value = tool_call_json(call);
  EXPECT_EQ(value.dump(), R"({"function":{"arguments":"{}","name":"read"},"id":"c1","type":"function"})");
  EXPECT_FALSE(value.contains("thought_signature"));
  call.thought_signature = "s";
  EXPECT_EQ(tool_call_json(call)["thought_signature"], "s");
}

}  // namespace
}  // namespace quorvex::llm
