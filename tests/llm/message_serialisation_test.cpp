#include "llm/message_serialisation.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorvex::llm {
namespace {

ProviderToolCall call(std::string id, std::string name, std::string arguments) {
  ProviderToolCall c;
  c.id = std::move(id);
  c.function = {std::move(name), std::move(arguments)};
  return c;
}

ProviderChatMessage assistant(std::string content, std::vector<ProviderToolCall> calls) {
  return new_assistant_tool_calls_message(std::move(content), std::move(calls));
}

Json one(const ProviderChatMessage& message, std::string_view model) {
  std::vector<ProviderChatMessage> list{message};
  std::vector<Json> out = serialize_messages_for_model(list, model);
  EXPECT_EQ(out.size(), 1u);
  return out.empty() ? Json() : out[0];
}

TEST(LlmMessageSerialisationTest, KeepsOrderAndCount) {
  std::vector<ProviderChatMessage> list{new_chat_message("system", "s"), new_user_message("u"),
                                        new_tool_result_message("c1", "r")};
  const std::vector<Json> out = serialize_messages_for_model(list, "openai/gpt-5");
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], Json::parse(R"({"role":"system","content":"s"})"));
  EXPECT_EQ(out[1], Json::parse(R"({"role":"user","content":"u"})"));
  EXPECT_EQ(out[2], Json::parse(R"({"role":"tool","content":"r","tool_call_id":"c1"})"));
  EXPECT_TRUE(serialize_messages_for_model({}, "x").empty());
}

TEST(LlmMessageSerialisationTest, ContentForms) {
  ProviderChatMessage cached = new_user_message("hello");
  cached.cache_ephemeral = true;
  EXPECT_EQ(one(cached, "anthropic/claude-opus-5.5")["content"],
            Json::parse(R"([{"type":"text","text":"hello","cache_control":{"type":"ephemeral"}}])"));
  EXPECT_EQ(one(cached, "openai/gpt-5")["content"], Json("hello"));

  // Images win over the cache mark, and no part carries one.
  ProviderChatMessage with_images = with_request_list(cached, {"https://a/1.png", "data:image/png;base64,AA"});
  EXPECT_EQ(one(with_images, "anthropic/claude-opus-5.5")["content"], Json::parse(R"([
      {"type":"text","text":"hello"},
      {"type":"image_url","image_url":{"url":"https://a/1.png"}},
      {"type":"image_url","image_url":{"url":"data:image/png;base64,AA"}}])"));

  // A present but empty image list still gives the array form.
  ProviderChatMessage empty_images = new_user_message("t");
  empty_images.images = std::vector<std::string>{};
  EXPECT_EQ(one(empty_images, "x")["content"], Json::parse(R"([{"type":"text","text":"t"}])"));
}

TEST(LlmMessageSerialisationTest, AssistantToolCallContent) {
  const std::vector<ProviderToolCall> two{call("a", "read", "{}"), call("b", "list", "{}")};
  const Json blank = one(assistant(" \n\t\n", two), "x");
  EXPECT_TRUE(blank["content"].is_null());
  EXPECT_EQ(blank["tool_calls"].size(), 2u);
  EXPECT_EQ(blank["tool_calls"][1]["id"], "b");

  EXPECT_EQ(one(assistant("doing it", two), "x")["content"], "doing it");

  const Json no_calls = one(assistant("", {}), "x");
  EXPECT_EQ(no_calls["content"], "");
  EXPECT_FALSE(no_calls.contains("tool_calls"));

  // A user message with blank text stays text even beside tool calls.
  ProviderChatMessage user = new_user_message("  ");
  user.tool_calls = two;
  EXPECT_EQ(one(user, "x")["content"], "  ");
}

TEST(LlmMessageSerialisationTest, AssistantTextLosesToolMarkup) {
  const std::string text = "First part <tool_call>read<arg_key>p</arg_key></tool_call> second part.";
  EXPECT_EQ(one(new_chat_message("assistant", text), "x")["content"], "First part  second part.");
  EXPECT_EQ(one(new_user_message(text), "x")["content"], text);
  // Markup alone beside structured calls leaves nothing to say.
  EXPECT_TRUE(one(assistant("<tool_call>read</tool_call>", {call("a", "read", "{}")}), "x")["content"].is_null());
}

TEST(LlmMessageSerialisationTest, EmptyToolCallIdIsWritten) {
  const Json object = one(new_tool_result_message("", "r"), "x");
  ASSERT_TRUE(object.contains("tool_call_id"));
  EXPECT_EQ(object["tool_call_id"], "");
}

TEST(LlmMessageSerialisationTest, ToolCallWireForm) {
  ProviderToolCall signed_call = call("c1", "edit", R"(  {"a": 1}  )");
  signed_call.thought_signature = "";
  std::vector<Json> out;
  const std::vector<ProviderToolCall> calls{signed_call, call("c2", "list", "")};
  tool_call_to_json(calls, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], Json::parse(R"({"id":"c1","type":"function",
      "function":{"name":"edit","arguments":"{\"a\": 1}"},
      "extra_content":{"google":{"thought_signature":""}}})"));
  EXPECT_EQ(out[1], Json::parse(R"({"id":"c2","type":"function","function":{"name":"list","arguments":"{}"}})"));
}

TEST(LlmMessageSerialisationTest, NormalisesArguments) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"", "{}"},
      {" \n\t", "{}"},
      {"  {\"a\" :  [1, 2]}\n", "{\"a\" :  [1, 2]}"},
      {"42", "42"},
      {"1.50", "1.50"},
      {"\"text\"", "\"text\""},
      {"null", "null"},
      {"not json", R"({"raw":"not json"})"},
      {"{} {}", R"({"raw":"{} {}"})"},
      {"{\"a\": 1", R"({"raw":"{\"a\": 1"})"},
  };
  for (const auto& [in, expected] : cases) EXPECT_EQ(normalize_tool_call_arguments(in), expected) << in;
}

TEST(LlmMessageSerialisationTest, ArgumentsNestingLimit) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_EQ(normalize_tool_call_arguments(nested(128)), nested(128));
  EXPECT_EQ(normalize_tool_call_arguments(nested(129)), Json({{"raw", nested(129)}}).dump());
}

struct ReasoningCase {
  std::string model;
  bool with_reasoning;
  bool with_details;
  bool with_calls;
  Json expected_extra;  // the keys added beside role/content/tool_calls
};

class LlmReasoningFieldsTest : public ::testing::TestWithParam<ReasoningCase> {};

TEST_P(LlmReasoningFieldsTest, AddsFamilyKeys) {
  const ReasoningCase& c = GetParam();
  ProviderChatMessage message =
      c.with_calls ? assistant("x", {call("a", "t", "{}")}) : new_chat_message("assistant", "x");
  if (c.with_reasoning) message.reasoning = " thought ";
  if (c.with_details) message.reasoning_details = Json::parse(R"([{"type":"reasoning.encrypted","data":"d"}])");
  Json object = Json::object();
  serialize_chat_message_for_model(object, message, c.model);
  EXPECT_EQ(object, c.expected_extra) << c.model;
}

const Json kDetails = Json::parse(R"([{"type":"reasoning.encrypted","data":"d"}])");

INSTANTIATE_TEST_SUITE_P(
    LlmFamilies, LlmReasoningFieldsTest,
    ::testing::Values(
        ReasoningCase{"mistral/large", true, true, true, Json::object()},
        ReasoningCase{"deepseek/deepseek-v4-pro-0813", false, false, false, Json{{"reasoning_content", ""}}},
        ReasoningCase{"z-ai/glm-5", true, true, true, Json{{"reasoning_content", " thought "}}},
        ReasoningCase{"qwen/qwen3.8-max-0902", true, true, false,
                      Json{{"reasoning", " thought "}, {"reasoning_details", kDetails}}},
        ReasoningCase{"meta-llama/llama-3.3-70b", false, false, false, Json{{"reasoning", ""}}},
        ReasoningCase{"openai/gpt-5", true, true, false, Json{{"reasoning_details", kDetails}}},
        ReasoningCase{"openai/gpt-5", true, false, false, Json{{"reasoning", " thought "}}},
        ReasoningCase{"google/gemini-3.8-flash", true, true, false, Json::object()},
        ReasoningCase{"google/gemini-3.8-flash", true, true, true, Json{{"reasoning_details", kDetails}}},
        ReasoningCase{"google/gemini-3.8-flash", true, false, true, Json::object()},
        ReasoningCase{"anthropic/claude-sonnet-5.5", true, true, false, Json::object()},
        ReasoningCase{"anthropic/claude-sonnet-5.5", true, true, true, Json{{"reasoning_details", kDetails}}}));

TEST(LlmMessageSerialisationTest, NoReasoningKeysOffAssistantRole) {
  for (const char* model : {"deepseek/x", "qwen/x", "openai/x", "anthropic/x", "google/gemini-3-x"}) {
    ProviderChatMessage user = new_user_message("u");
    user.reasoning = "r";
    user.reasoning_details = kDetails;
    user.tool_calls = std::vector<ProviderToolCall>{call("a", "t", "{}")};
    Json object = Json::object();
    serialize_chat_message_for_model(object, user, model);
    EXPECT_EQ(object, Json::object()) << model;
  }
}

TEST(LlmMessageSerialisationTest, ReplacesExistingKey) {
  ProviderChatMessage message = new_chat_message("assistant", "x");
  message.reasoning = "new";
  Json object = {{"reasoning_content", "old"}};
  serialize_chat_message_for_model(object, message, "deepseek/x");
  EXPECT_EQ(object["reasoning_content"], "new");
}

TEST(LlmAnthropicReasoningFilterTest, KeepsWhatAnthropicAccepts) {
  const Json details = Json::parse(R"([
      {"type":"reasoning.text","format":"anthropic-claude-v1","text":"a"},
      {"type":"reasoning.text","format":"anthropic-claude-v1","text":"b","signature":"sig"},
      {"type":"reasoning.summary","summary":"c"},
      "plain text"])");
  EXPECT_EQ(filter_anthropic_reasoning_details(details), Json::parse(R"([
      {"type":"reasoning.text","format":"anthropic-claude-v1","text":"b","signature":"sig"},
      {"type":"reasoning.summary","summary":"c"}])"));
}

TEST(LlmAnthropicReasoningFilterTest, EntryRules) {
  struct Case {
    const char* entry;
    bool kept;
  };
  const std::vector<Case> cases{
      {R"({"type":"reasoning.text","format":"Anthropic-v1"})", true},  // letter case counts
      {R"({"type":"reasoning.text","format":"openai-v1"})", true},
      {R"({"type":"reasoning.text","format":""})", false},
      {R"({"type":"reasoning.text","format":"","signature":"s"})", true},
      {R"({"type":"reasoning.text","format":7})", false},
      {R"({"type":"reasoning.text"})", false},
      {R"({"type":"reasoning.text","signature":""})", false},
      {R"({"type":"reasoning.text","signature":5})", false},
      {R"({"type":5})", true},
      {R"({"text":"no type"})", true},
      {R"(42)", false},
      {R"([1])", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keep_anthropic_reasoning_detail(Json::parse(c.entry)).has_value(), c.kept) << c.entry;
  }
}

TEST(LlmAnthropicReasoningFilterTest, NothingLeftOrNotAnArray) {
  EXPECT_FALSE(filter_anthropic_reasoning_details(Json::object()).has_value());
  EXPECT_FALSE(filter_anthropic_reasoning_details(Json::array()).has_value());
  EXPECT_FALSE(filter_anthropic_reasoning_details(Json::parse(R"([1, "x"])")).has_value());

  // Sent back as an empty array on an Anthropic message with tool calls.
  ProviderChatMessage message = assistant("", {call("a", "t", "{}")});
  message.reasoning_details = Json{{"type", "reasoning.text"}};
  EXPECT_EQ(one(message, "anthropic/claude-opus-5.5")["reasoning_details"], Json::array());
}

}  // namespace
}  // namespace quorvex::llm
