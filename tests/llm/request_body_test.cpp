#include "llm/request_body.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorvex::llm {
namespace {

const Json kQuantizations = Json::parse(R"(["fp8","fp16","bf16","fp32","unknown"])");

std::vector<ProviderChatMessage> cached_conversation() {
  ProviderChatMessage system = new_chat_message("system", "rules");
  system.cache_ephemeral = true;
  return {system, new_user_message("hi")};
}

const std::vector<Json> kTools{Json::parse(R"({"type":"function","function":{"name":"read"}})")};

TEST(LlmRequestBodyTest, ContentPartTexts) {
  const Json parts = Json::array({"first", Json{{"type", "text"}, {"text", "second"}},
                                  Json{{"type", "image_url"}, {"image_url", Json{{"url", "data:x"}}}},
                                  Json{{"type", "text"}, {"text", ""}}, 5, Json{{"text", 7}}, nullptr, "",
                                  Json::array({"nested"}), "third"});
  EXPECT_EQ(content_part_texts(parts), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_TRUE(content_part_texts(Json::array()).empty());
  EXPECT_TRUE(content_part_texts(Json("not a list")).empty());
}

TEST(LlmRequestBodyTest, ClaudeAgentBodyOnOpenRouter) {
  const Json body = build_agent_chat_request_body(" anthropic/claude-opus-5 ", cached_conversation(), kTools,
                                                   0.2, std::nullopt, std::nullopt, " s-1 ", true);
  EXPECT_EQ(body["model"], "anthropic/claude-opus-5.5");
  EXPECT_EQ(body["max_tokens"], 32000);
  EXPECT_EQ(body["reasoning"], Json::parse(R"({"effort":"high"})"));
  EXPECT_EQ(body["provider"], (Json{{"ignore", {"coreweave"}}, {"quantizations", kQuantizations}}));
  EXPECT_EQ(body["session_id"], "s-1");
  EXPECT_EQ(body["stream"], true);
  EXPECT_EQ(body["stream_options"], Json::parse(R"({"include_usage":true})"));
  EXPECT_EQ(body["temperature"], 0.2);
  EXPECT_EQ(body["tools"], Json(kTools));
  EXPECT_EQ(body["tool_choice"], "auto");
  EXPECT_EQ(body["messages"][0]["content"][0]["cache_control"], Json::parse(R"({"type":"ephemeral"})"));
  // Keys are written in byte order.
  EXPECT_EQ(body.dump().substr(0, 14), R"({"max_tokens":)");
}

TEST(LlmRequestBodyTest, ClaudeAgentBodyOnPlainEndpoint) {
  const Json body = build_agent_chat_request_body(" anthropic/claude-opus-5 ", cached_conversation(), kTools,
                                                   0.2, Json("required"), Json{{"only", {"x"}}}, "s-1", false);
  EXPECT_EQ(body["model"], "anthropic/claude-opus-5");
  for (const char* key : {"provider", "session_id", "reasoning", "max_tokens"}) {
    EXPECT_FALSE(body.contains(key)) << key;
  }
  EXPECT_EQ(body["messages"][0]["content"], "rules");
  EXPECT_EQ(body["tool_choice"], "required");
}

TEST(LlmRequestBodyTest, EmptyToolsAndBlankSession) {
  const Json agent = build_agent_chat_request_body("openai/gpt-5", {}, {}, 1.0, Json("required"),
                                                   std::nullopt, "   ", true);
  EXPECT_FALSE(agent.contains("tools"));
  EXPECT_FALSE(agent.contains("tool_choice"));
  EXPECT_FALSE(agent.contains("session_id"));
  EXPECT_EQ(agent["messages"], Json::array());

  const Json wake = build_wake_chat_request_body("openai/gpt-5", {}, {}, 1.0, "", true);
  EXPECT_EQ(wake["tools"], Json::array());
  EXPECT_EQ(wake["tool_choice"], "required");
  EXPECT_EQ(wake["stream"], true);
  EXPECT_TRUE(wake.contains("stream_options"));
}

TEST(LlmRequestBodyTest, ForcedToolBody) {
  const Json schema = Json::parse(R"({"type":"object","additionalProperties":false,"required":[]})");
  const Json quiet = build_tool_call_request_body("openai/gpt-5", {}, "emit_verdict", schema, 0.0, "", true, false);
  EXPECT_EQ(quiet["stream"], false);
  EXPECT_FALSE(quiet.contains("stream_options"));
  EXPECT_EQ(quiet["tools"], Json::parse(R"([{"type":"function","function":{"name":"emit_verdict",
      "description":"Emit the result. No commentary.",
      "parameters":{"type":"object","additionalProperties":false,"required":[]}}}])"));
  EXPECT_EQ(quiet["tool_choice"], Json::parse(R"({"type":"function","function":{"name":"emit_verdict"}})"));

  const Json streamed = build_tool_call_request_body("openai/gpt-5", {}, "t", schema, 0.0, "", true, true);
  EXPECT_EQ(streamed["stream"], true);
  EXPECT_EQ(streamed["stream_options"], Json::parse(R"({"include_usage":true})"));
}

TEST(LlmRequestBodyTest, OneShotBodyKeepsCallerLimit) {
  const Json body = build_one_shot_request_body("anthropic/claude-sonnet-5", std::vector{new_user_message("t")}, 0.3, 5000,
                                                "", true);
  EXPECT_EQ(body["max_tokens"], 5000);
  EXPECT_EQ(body["reasoning"], Json::parse(R"({"effort":"high"})"));
  EXPECT_EQ(body["stream"], false);
  EXPECT_FALSE(body.contains("stream_options"));

  const Json plain = build_one_shot_request_body("openai/gpt-5", {}, 0.3, std::nullopt, "", true);
  EXPECT_FALSE(plain.contains("max_tokens"));
}

TEST(LlmRequestBodyTest, NonFiniteTemperatureIsNull) {
  for (double t : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_TRUE(build_wake_chat_request_body("x", {}, {}, t, "", false)["temperature"].is_null());
  }
}

TEST(LlmRequestBodyTest, AnthropicDefaultsRespectCallerValues) {
  struct Case {
    const char* body;
    Json reasoning;
    Json max_tokens;
  };
  const Json high = Json::parse(R"({"effort":"high"})");
  const std::vector<Case> cases{
      {R"({"model":"anthropic/x","reasoning":{}})", high, 32000},
      {R"({"model":"anthropic/x","reasoning":{"max_tokens":10}})", Json::parse(R"({"max_tokens":10})"), 32000},
      {R"({"model":"anthropic/x","reasoning":"high","max_tokens":0})", high, 32000},
      {R"({"model":"anthropic/x","max_tokens":-5})", high, 32000},
      {R"({"model":"anthropic/x","max_tokens":12.5})", high, 32000},
      {R"({"model":"anthropic/x","max_tokens":"100"})", high, 32000},
      {R"({"model":"anthropic/x","max_tokens":100})", high, 100},
  };
  for (const Case& c : cases) {
    const Json body = apply_model_request_options(Json::parse(c.body), "", std::nullopt, true);
    EXPECT_EQ(body["reasoning"], c.reasoning) << c.body;
    EXPECT_EQ(body["max_tokens"], c.max_tokens) << c.body;
  }
  // A signed integer put in by code counts like a parsed one.
  Json built = {{"model", "anthropic/x"}, {"max_tokens", 5000}};
  EXPECT_EQ(apply_model_request_options(built, "", std::nullopt, true)["max_tokens"], 5000);
  // Other models get no defaults.
  const Json other = apply_model_request_options(Json{{"model", "openai/gpt-5"}}, "", std::nullopt, true);
  EXPECT_FALSE(other.contains("reasoning"));
  EXPECT_FALSE(other.contains("max_tokens"));
}

TEST(LlmRequestBodyTest, ToolChoiceDroppedForDeepSeekAndQwen) {
  struct Case {
    const char* model;
    bool keeps;
  };
  for (const Case& c : {Case{"deepseek/deepseek-v4-pro", false}, Case{"qwen/qwen3.8-max", false},
                        Case{"alibaba/tongyi", false}, Case{"z-ai/glm-5", true},
                        Case{"google/gemma-3", true}, Case{"meta-llama/llama-3.3-70b", true}}) {
    for (bool dialect : {true, false}) {
      const Json body =
          build_agent_chat_request_body(c.model, {}, kTools, 0.0, std::nullopt, std::nullopt, "", dialect);
      EXPECT_EQ(body.contains("tool_choice"), c.keeps) << c.model << " " << dialect;
      EXPECT_EQ(body["tools"], Json(kTools));
    }
  }
  EXPECT_EQ(drop_tool_choice_for_model(Json("text")), Json("text"));
}

TEST(LlmRequestBodyTest, StripsOpenRouterFieldsAndFlattensText) {
  const Json body = Json::parse(R"({"model":"m","provider":{},"session_id":"s","plugins":[1],
      "messages":[
        {"role":"user","content":[{"type":"text","text":"a"},{"type":"text","text":"b"}]},
        {"role":"user","content":[{"type":"text","text":"a"},{"type":"image_url","image_url":{"url":"u"}}]},
        {"role":"user","content":["plain",{"type":"text","text":""},{"text":"x"},7]},
        {"role":"user","content":[{"type":"text"}]},
        {"role":"user","content":"as is"},
        "not an object"]})");
  const Json stripped = strip_openrouter_fields(body);
  EXPECT_EQ(stripped, Json::parse(R"({"model":"m","messages":[
        {"role":"user","content":"a\nb"},
        {"role":"user","content":[{"type":"text","text":"a"},{"type":"image_url","image_url":{"url":"u"}}]},
        {"role":"user","content":"plain\nx"},
        {"role":"user","content":""},
        {"role":"user","content":"as is"},
        "not an object"]})"));
  EXPECT_EQ(strip_openrouter_fields(Json::array()), Json::array());
}

TEST(LlmProviderRoutingTest, ReadsOnlyTheKnownPreferences) {
  struct Case {
    std::optional<Json> preferences;
    std::string model;
    Json expected;
  };
  const std::vector<Case> cases{
      {std::nullopt, "x", Json{{"ignore", {"coreweave"}}, {"quantizations", kQuantizations}}},
      {Json::parse(R"({"only":[],"ignore":["CoreWeave"],"allow_fallbacks":true,"sort":"price",
                       "require_parameters":null,"order":["a"]})"),
       "x",
       Json{{"ignore", {"CoreWeave"}}, {"require_parameters", nullptr}, {"quantizations", kQuantizations}}},
      {Json::parse(R"({"only":["a"],"ignore":["b"],"allow_fallbacks":false,"sort":"latency",
                       "require_parameters":true})"),
       "x",
       Json{{"only", {"a"}},
            {"ignore", {"b", "coreweave"}},
            {"allow_fallbacks", false},
            {"sort", "latency"},
            {"require_parameters", true},
            {"quantizations", kQuantizations}}},
      {Json{{"sort", "Latency"}, {"allow_fallbacks", 0}}, "x",
       Json{{"ignore", {"coreweave"}}, {"quantizations", kQuantizations}}},
      {Json::parse(R"({"sort":"throughput","ignore":"coreweave"})"), "x",
       Json{{"ignore", {"coreweave"}}, {"sort", "throughput"}, {"quantizations", kQuantizations}}},
      {Json::parse(R"(["only"])"), "x", Json{{"ignore", {"coreweave"}}, {"quantizations", kQuantizations}}},
      {Json("text"), " PoolSide/malibu ", Json{{"ignore", {"coreweave"}}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(apply_openrouter_provider_options(c.preferences, c.model), c.expected)
        << (c.preferences ? c.preferences->dump() : "none");
  }
}

TEST(LlmProviderRoutingTest, AgentBodyCarriesPreferences) {
  const Json body = build_agent_chat_request_body("poolside/x", {}, {}, 0.0, std::nullopt,
                                                   Json{{"only", {"p"}}}, "", true);
  EXPECT_EQ(body["provider"], (Json{{"only", {"p"}}, {"ignore", {"coreweave"}}}));
}

TEST(LlmHouseModelIdTest, MapsTableEntriesOnly) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"qwen/qwen3.8-max", "qwen/qwen3.8-max-0902"},
      {"stealth/ox-alpha", "z-ai/glm-5.3-flash"},
      {"gemini-3.6-flash", "google/gemini-3.8-flash"},
      {"google/gemini-3.5-flash-lite", "google/gemini-3.8-flash"},
      {"meta/muse-spark-1.2-contributor", "meta/muse-spark-1.3-contributor"},
      {"  anthropic/claude-opus-5\t", "anthropic/claude-opus-5.5"},
      {"Anthropic/claude-opus-5", "Anthropic/claude-opus-5"},
      {"deepseek/deepseek-v4-pro", "deepseek/deepseek-v4-pro-0813"},
      {" other/model ", "other/model"},
  };
  for (const auto& [selected, sent] : cases) EXPECT_EQ(map_house_model_id(selected), sent) << selected;
  EXPECT_EQ(request_model_id(" anthropic/claude-opus-5 ", false), "anthropic/claude-opus-5");
}

TEST(LlmHouseModelIdTest, MessagesFollowTheSelectedId) {
  ProviderChatMessage reply = new_chat_message("assistant", "x");
  reply.reasoning = "r";
  const Json body = build_agent_chat_request_body("stealth/ox-alpha", std::vector{reply}, {}, 0.0, std::nullopt,
                                                  std::nullopt, "", true);
  EXPECT_EQ(body["model"], "z-ai/glm-5.3-flash");
  EXPECT_EQ(body["messages"][0], Json::parse(R"({"role":"assistant","content":"x"})"));
}

}  // namespace
}  // namespace quorvex::llm
