// Side-call traces, their messages as each model family is sent them, the provider-spelled usage JSON
// and usage addition.

#include "llm/side_call_trace.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "llm/provider_message_list.h"
#include "records/record_json.h"
#include "support/time.h"

namespace quorvex::llm {
namespace {

TEST(SideCallTrace, Members) {
  const std::vector<ProviderChatMessage> messages = {new_chat_message("system", "rules"),
                                                     new_chat_message("user", "ask")};
  LlmUsage usage;
  usage.prompt_tokens = 7;
  usage.completion_tokens = 3;
  usage.total_tokens = 10;
  usage.cost = 0.25;
  const Json trace = build_side_call_trace(
      {"WEB RESEARCH SUMMARY", "web_research_summary", "m/1", messages, "2026-12-18T10:00:00Z", usage, "{}", "  "});
  const std::string ended = trace["endedAt"].get<std::string>();
  EXPECT_TRUE(parse_rfc3339(ended)) << ended;
  EXPECT_EQ(trace, (Json{{"actor", "side"},
                         {"sideCall", true},
                         {"sideCallTitle", "WEB RESEARCH SUMMARY"},
                         {"sideCallSchemaName", "web_research_summary"},
                         {"mode", "STRUCTURED_SIDE_CALL"},
                         {"iteration", 0},
                         {"messageCount", 2},
                         {"startedAt", "2026-12-18T10:00:00Z"},
                         {"createdAt", "2026-12-18T10:00:00Z"},
                         {"endedAt", ended},
                         {"requestBody",
                          {{"model", "m/1"},
                           {"messages", Json::array({Json{{"role", "system"}, {"content", "rules"}},
                                                     Json{{"role", "user"}, {"content", "ask"}}})}}},
                         {"response",
                          {{"model", "m/1"},
                           {"content", "{}"},
                           {"usage",
                            {{"prompt_tokens", 7},
                             {"completion_tokens", 3},
                             {"total_tokens", 10},
                             {"cached_tokens", 0},
                             {"cost", 0.25}}}}},
                         {"content", "{}"}}))
      << "a blank error adds nothing";
}

TEST(SideCallTrace, AFailedCall) {
  const Json trace = build_side_call_trace({"T", "s", "m", {}, "2026-12-18T10:00:00Z", {}, "", " timed out "});
  EXPECT_EQ(trace["error"], " timed out ");
  EXPECT_EQ(trace["response"]["error"], " timed out ");
  EXPECT_EQ(trace["content"], "");
  EXPECT_EQ(trace["response"]["content"], "");
  EXPECT_EQ(trace["messageCount"], 0);
  EXPECT_EQ(trace["response"]["usage"],
            (Json{{"prompt_tokens", 0}, {"completion_tokens", 0}, {"total_tokens", 0}, {"cached_tokens", 0},
                  {"cost", 0.0}}));
}

// Plain chat messages are traced as each model family's request carries them.
TEST(SideCallTrace, MessagesAsEachFamilyIsSentThem) {
  std::vector<ProviderChatMessage> messages = {new_chat_message("system", "rules"),
                                               new_chat_message("assistant", "Earlier."),
                                               new_chat_message("user", "ask")};
  ProviderChatMessage reasoned = new_chat_message("assistant", "Then.");
  reasoned.reasoning = "because";
  messages.push_back(reasoned);
  for (const char* model : {"", "local/m", "anthropic/claude-x", "google/gemini-3-pro", "deepseek/deepseek-chat",
                            "z-ai/glm-4.6", "qwen/qwen3-coder", "meta-llama/llama-4", "openai/gpt-5", "meta/muse-1"}) {
    EXPECT_EQ(records::to_json_value(side_call_trace_messages(messages, model)),
              Json(provider_messages_with_cache_control(messages, model)))
        << model;
  }
}

TEST(SideCallUsage, AdditionSaturatesAndTheJsonReadsBack) {
  LlmUsage total;
  total.prompt_tokens = std::numeric_limits<std::uint32_t>::max() - 1;
  total.completion_tokens = 2;
  total.cost = 0.1;
  LlmUsage more;
  more.prompt_tokens = 5;
  more.completion_tokens = 3;
  more.cached_tokens = 1;
  more.cost = 0.2;
  add_llm_usage(total, more);
  EXPECT_EQ(total.prompt_tokens, 4294967295u);
  EXPECT_EQ(total.completion_tokens, 5u);
  EXPECT_EQ(total.cached_tokens, 1u);
  EXPECT_EQ(total.cost, 0.1 + 0.2);

  total.total_tokens = 12;
  EXPECT_EQ(read_llm_usage(Json{{"usage", usage_to_json(total)}}).prompt_tokens, total.prompt_tokens);
  EXPECT_EQ(read_llm_usage(Json{{"usage", usage_to_json(total)}}).cost, total.cost);
  LlmUsage infinite;
  infinite.cost = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(usage_to_json(infinite)["cost"].is_null());
}

// The written text of side-call traces, byte for byte but for the end time (now).
TEST(SideCallTrace, WrittenTexts) {
  const std::vector<ProviderChatMessage> messages = {new_chat_message("system", "rules"),
                                                     new_chat_message("user", "ask")};
  LlmUsage spent;
  spent.prompt_tokens = 12;
  spent.completion_tokens = 3;
  spent.total_tokens = 15;
  spent.cached_tokens = 2;
  spent.cost = 0.25;
  LlmUsage no_number = spent;
  no_number.cost = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    SideCallTraceInput input;
    const char* text;
  };
  const Case cases[] = {
      {"answered",
       {"WEB RESEARCH SUMMARY", "web_research_summary", "m/1", messages, "2026-12-18T10:00:00Z", spent, "{}", "  "},
       "{\"actor\":\"side\",\"content\":\"{}\",\"createdAt\":\"2026-12-18T10:00:00Z\",\"iteration\":0,\"messageCount\":2,\"mode\":\"STRUCTURED_SIDE_CALL\",\"requestBody\":{\"messages\":[{\"content\":\"rules\",\"role\":\"system\"},{\"content\":\"ask\",\"role\":\"user\"}],\"model\":\"m/1\"},\"response\":{\"content\":\"{}\",\"model\":\"m/1\",\"usage\":{\"cached_tokens\":2,\"completion_tokens\":3,\"cost\":0.25,\"prompt_tokens\":12,\"total_tokens\":15}},\"sideCall\":true,\"sideCallSchemaName\":\"web_research_summary\",\"sideCallTitle\":\"WEB RESEARCH SUMMARY\",\"startedAt\":\"2026-12-18T10:00:00Z\"}"},
      {"failed", {"T", "s", "m", messages, "2026-12-18T10:00:00Z", {}, "", " timed out "}, "{\"actor\":\"side\",\"content\":\"\",\"createdAt\":\"2026-12-18T10:00:00Z\",\"error\":\" timed out \",\"iteration\":0,\"messageCount\":2,\"mode\":\"STRUCTURED_SIDE_CALL\",\"requestBody\":{\"messages\":[{\"content\":\"rules\",\"role\":\"system\"},{\"content\":\"ask\",\"role\":\"user\"}],\"model\":\"m\"},\"response\":{\"content\":\"\",\"error\":\" timed out \",\"model\":\"m\",\"usage\":{\"cached_tokens\":0,\"completion_tokens\":0,\"cost\":0.0,\"prompt_tokens\":0,\"total_tokens\":0}},\"sideCall\":true,\"sideCallSchemaName\":\"s\",\"sideCallTitle\":\"T\",\"startedAt\":\"2026-12-18T10:00:00Z\"}"},
      {"a cost that is no number", {"T", "s", "m", {}, "2026-12-18T10:00:00Z", no_number, "{}", std::nullopt}, "{\"actor\":\"side\",\"content\":\"{}\",\"createdAt\":\"2026-12-18T10:00:00Z\",\"iteration\":0,\"messageCount\":0,\"mode\":\"STRUCTURED_SIDE_CALL\",\"requestBody\":{\"messages\":[],\"model\":\"m\"},\"response\":{\"content\":\"{}\",\"model\":\"m\",\"usage\":{\"cached_tokens\":2,\"completion_tokens\":3,\"cost\":null,\"prompt_tokens\":12,\"total_tokens\":15}},\"sideCall\":true,\"sideCallSchemaName\":\"s\",\"sideCallTitle\":\"T\",\"startedAt\":\"2026-12-18T10:00:00Z\"}"},
  };
  for (const Case& c : cases) {
    Json trace = build_side_call_trace(c.input);
    ASSERT_TRUE(trace["endedAt"].is_string()) << c.name;
    trace.erase("endedAt");
    EXPECT_EQ(to_json_text(trace).value(), c.text) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::llm
