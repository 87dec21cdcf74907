// The traces of the mise-en-place side call: what both forms share and what each adds.
#include <gtest/gtest.h>

#include "records/record_json.h"

#include "agent/loop/mise/mise_prompt.h"
#include "agent/loop/mise/mise_trace.h"
#include "support/time.h"

namespace quorvex::host_turn {
namespace {

MiseCallRecord plain_call() {
  MiseCallRecord call;
  call.model = "local/mise";
  call.messages = build_mise_prompt_messages({}, {}, "Build a page", false);
  call.tools = build_mise_tool_schema(false);
  call.started_at = "2026-01-02T03:04:05Z";
  return call;
}

TEST(MiseTrace, BothFormsShareTheHead) {
  const MiseCallRecord call = plain_call();
  llm::LlmUsage usage;
  usage.prompt_tokens = 10;
  usage.completion_tokens = 4;
  usage.total_tokens = 14;
  usage.cached_tokens = 2;
  usage.cost = 0.5;
  const Json finished = records::to_json_value(build_mise_trace_finished(call, R"({"ui_work":"new"})", usage));
  const Json failed = records::to_json_value(build_mise_trace_failed(call, "mise proof-of-life timeout"));
  for (const Json& trace : {finished, failed}) {
    EXPECT_EQ(trace["actor"], "mise");
    EXPECT_EQ(trace["sideCall"], true);
    EXPECT_EQ(trace["sideCallTitle"], "MISE EN PLACE");
    EXPECT_EQ(trace["sideCallSchemaName"], "agent_mise_en_place");
    EXPECT_EQ(trace["mode"], "STRUCTURED_SIDE_CALL");
    EXPECT_EQ(trace["iteration"], 0);
    EXPECT_EQ(trace["messageCount"], 2);
    EXPECT_EQ(trace["startedAt"], call.started_at);
    EXPECT_EQ(trace["createdAt"], call.started_at);
    EXPECT_TRUE(parse_rfc3339(trace["endedAt"].get<std::string>()).has_value());
    const Json& body = trace["requestBody"];
    EXPECT_EQ(body["model"], "local/mise");
    EXPECT_EQ(body["tools"], call.tools);
    EXPECT_EQ(body["tool_choice"], build_mise_tool_choice());
    ASSERT_EQ(body["messages"].size(), 2u);
    EXPECT_EQ(body["messages"][1], (Json{{"role", "user"}, {"content", "Build a page"}}));
  }

  EXPECT_EQ(finished["content"], R"({"ui_work":"new"})");
  EXPECT_EQ(finished["response"]["content"], "");
  EXPECT_EQ(finished["response"]["model"], "local/mise");
  EXPECT_EQ(finished["response"]["tool_calls"],
            Json::array({{{"type", "function"},
                          {"function", {{"name", "agent_mise_en_place"}, {"arguments", R"({"ui_work":"new"})"}}}}}));
  EXPECT_EQ(finished["response"]["usage"],
            (Json{{"prompt_tokens", 10}, {"completion_tokens", 4}, {"total_tokens", 14}, {"cached_tokens", 2}, {"cost", 0.5}}));
  EXPECT_FALSE(finished.contains("error"));

  EXPECT_EQ(failed["content"], "");
  EXPECT_EQ(failed["error"], "mise proof-of-life timeout");
  EXPECT_EQ(failed["response"], (Json{{"model", "local/mise"}, {"error", "mise proof-of-life timeout"}, {"content", ""}}));
}


// The whole text of both forms, byte for byte but for the end time (now) and the prompt's messages.
TEST(MiseTrace, WholeTracesKeepTheirText) {
  MiseCallRecord call = plain_call();
  call.tools = Json::array({Json{{"type", "function"}}});
  llm::LlmUsage usage;
  usage.prompt_tokens = 3;
  Json finished = records::to_json_value(build_mise_trace_finished(call, "{}", usage));
  Json failed = records::to_json_value(build_mise_trace_failed(call, "boom"));
  const char* texts[] = {"{\"actor\":\"mise\",\"content\":\"{}\",\"createdAt\":\"2026-01-02T03:04:05Z\",\"iteration\":0,\"messageCount\":2,\"mode\":\"STRUCTURED_SIDE_CALL\",\"requestBody\":{\"model\":\"local/mise\",\"tool_choice\":{\"function\":{\"name\":\"agent_mise_en_place\"},\"type\":\"function\"},\"tools\":[{\"type\":\"function\"}]},\"response\":{\"content\":\"\",\"model\":\"local/mise\",\"tool_calls\":[{\"function\":{\"arguments\":\"{}\",\"name\":\"agent_mise_en_place\"},\"type\":\"function\"}],\"usage\":{\"cached_tokens\":0,\"completion_tokens\":0,\"cost\":0.0,\"prompt_tokens\":3,\"total_tokens\":0}},\"sideCall\":true,\"sideCallSchemaName\":\"agent_mise_en_place\",\"sideCallTitle\":\"MISE EN PLACE\",\"startedAt\":\"2026-01-02T03:04:05Z\"}", "{\"actor\":\"mise\",\"content\":\"\",\"createdAt\":\"2026-01-02T03:04:05Z\",\"error\":\"boom\",\"iteration\":0,\"messageCount\":2,\"mode\":\"STRUCTURED_SIDE_CALL\",\"requestBody\":{\"model\":\"local/mise\",\"tool_choice\":{\"function\":{\"name\":\"agent_mise_en_place\"},\"type\":\"function\"},\"tools\":[{\"type\":\"function\"}]},\"response\":{\"content\":\"\",\"error\":\"boom\",\"model\":\"local/mise\"},\"sideCall\":true,\"sideCallSchemaName\":\"agent_mise_en_place\",\"sideCallTitle\":\"MISE EN PLACE\",\"startedAt\":\"2026-01-02T03:04:05Z\"}"};
  int i = 0;
  for (Json* trace : {&finished, &failed}) {
    trace->erase("endedAt");
    (*trace)["requestBody"].erase("messages");
    EXPECT_EQ(*to_json_text(*trace), texts[i]) << i;
    ++i;
  }
}

}  // namespace
}  // namespace quorvex::host_turn
