// The traces of the mise-en-place side call: what both forms share and what each adds.
#include <gtest/gtest.h>

#include <limits>
#include <string>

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
  call.tool = build_mise_tool(false);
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
    EXPECT_EQ(body["tools"], Json::array({records::to_json_value(call.tool)}));
    EXPECT_EQ(body["tool_choice"], records::to_json_value(build_mise_tool_choice()));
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
  call.tool = llm::SideCallTool{"function", {"t", std::nullopt, Json::object()}};
  llm::LlmUsage usage;
  usage.prompt_tokens = 3;
  Json finished = records::to_json_value(build_mise_trace_finished(call, "{}", usage));
  Json failed = records::to_json_value(build_mise_trace_failed(call, "boom"));
  const char* texts[] = {"{\"actor\":\"mise\",\"content\":\"{}\",\"createdAt\":\"2026-01-02T03:04:05Z\",\"iteration\":0,\"messageCount\":2,\"mode\":\"STRUCTURED_SIDE_CALL\",\"requestBody\":{\"model\":\"local/mise\",\"tool_choice\":{\"function\":{\"name\":\"agent_mise_en_place\"},\"type\":\"function\"},\"tools\":[{\"function\":{\"name\":\"t\",\"parameters\":{}},\"type\":\"function\"}]},\"response\":{\"content\":\"\",\"model\":\"local/mise\",\"tool_calls\":[{\"function\":{\"arguments\":\"{}\",\"name\":\"agent_mise_en_place\"},\"type\":\"function\"}],\"usage\":{\"cached_tokens\":0,\"completion_tokens\":0,\"cost\":0.0,\"prompt_tokens\":3,\"total_tokens\":0}},\"sideCall\":true,\"sideCallSchemaName\":\"agent_mise_en_place\",\"sideCallTitle\":\"MISE EN PLACE\",\"startedAt\":\"2026-01-02T03:04:05Z\"}", "{\"actor\":\"mise\",\"content\":\"\",\"createdAt\":\"2026-01-02T03:04:05Z\",\"error\":\"boom\",\"iteration\":0,\"messageCount\":2,\"mode\":\"STRUCTURED_SIDE_CALL\",\"requestBody\":{\"model\":\"local/mise\",\"tool_choice\":{\"function\":{\"name\":\"agent_mise_en_place\"},\"type\":\"function\"},\"tools\":[{\"function\":{\"name\":\"t\",\"parameters\":{}},\"type\":\"function\"}]},\"response\":{\"content\":\"\",\"error\":\"boom\",\"model\":\"local/mise\"},\"sideCall\":true,\"sideCallSchemaName\":\"agent_mise_en_place\",\"sideCallTitle\":\"MISE EN PLACE\",\"startedAt\":\"2026-01-02T03:04:05Z\"}"};
  int i = 0;
  for (Json* trace : {&finished, &failed}) {
    trace->erase("endedAt");
    (*trace)["requestBody"].erase("messages");
    EXPECT_EQ(*to_json_text(*trace), texts[i]) << i;
    ++i;
  }
}

MiseCallRecord call_to(std::string model) {
  MiseCallRecord call;
  call.model = std::move(model);
  call.messages = {llm::new_chat_message("system", "rules"), llm::new_chat_message("assistant", "Earlier."),
                   llm::new_chat_message("user", "Build a page")};
  call.tool = build_mise_tool(true);
  call.started_at = "2026-01-02T03:04:05Z";
  return call;
}

// The whole text of both forms with the real tool, byte for byte but for the end time (now), and the
// messages as each model family is sent them.
TEST(MiseTrace, TracesKeepTheirTextForEachFamily) {
  llm::LlmUsage usage;
  usage.prompt_tokens = 12;
  usage.completion_tokens = 3;
  usage.total_tokens = 15;
  usage.cached_tokens = 2;
  usage.cost = 0.5;
  llm::LlmUsage no_number = usage;
  no_number.cost = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Json trace;
    const char* text;
  };
  const Case cases[] = {
      {"finished, another family",
       records::to_json_value(build_mise_trace_finished(call_to("local/mise"), R"({"ui_work":"new"})", usage)), "{\"actor\":\"mise\",\"content\":\"{\\\"ui_work\\\":\\\"new\\\"}\",\"createdAt\":\"2026-01-02T03:04:05Z\",\"iteration\":0,\"messageCount\":3,\"mode\":\"STRUCTURED_SIDE_CALL\",\"requestBody\":{\"messages\":[{\"content\":\"rules\",\"role\":\"system\"},{\"content\":\"Earlier.\",\"role\":\"assistant\"},{\"content\":\"Build a page\",\"role\":\"user\"}],\"model\":\"local/mise\",\"tool_choice\":{\"function\":{\"name\":\"agent_mise_en_place\"},\"type\":\"function\"},\"tools\":[{\"function\":{\"description\":\"Record the user's outcome intent for this turn.\",\"name\":\"agent_mise_en_place\",\"parameters\":{\"additionalProperties\":false,\"properties\":{\"files_to_load\":{\"description\":\"File paths to look at to deliver the outcome. Empty if none.\",\"items\":{\"type\":\"string\"},\"type\":\"array\"},\"ui_work\":{\"description\":\"existing: match the surrounding visual language. new: a visual world that does not exist yet. both: inherit what exists and invent only the gap. not_applicable: no visual layer \xE2\x80\x94 pass through.\",\"enum\":[\"existing\",\"new\",\"both\",\"not_applicable\"],\"type\":\"string\"},\"user_expects\":{\"description\":\"What the user expects this turn \xE2\x80\x94 not the steps. A question or non-build turn is valid.\",\"type\":\"string\"}},\"required\":[\"user_expects\",\"ui_work\",\"files_to_load\"],\"type\":\"object\"}},\"type\":\"function\"}]},\"response\":{\"content\":\"\",\"model\":\"local/mise\",\"tool_calls\":[{\"function\":{\"arguments\":\"{\\\"ui_work\\\":\\\"new\\\"}\",\"name\":\"agent_mise_en_place\"},\"type\":\"function\"}],\"usage\":{\"cached_tokens\":2,\"completion_tokens\":3,\"cost\":0.5,\"prompt_tokens\":12,\"total_tokens\":15}},\"sideCall\":true,\"sideCallSchemaName\":\"agent_mise_en_place\",\"sideCallTitle\":\"MISE EN PLACE\",\"startedAt\":\"2026-01-02T03:04:05Z\"}"},
      {"finished, a reasoning-content family",
       records::to_json_value(build_mise_trace_finished(call_to("deepseek/deepseek-chat"), "{}", usage)), "{\"actor\":\"mise\",\"content\":\"{}\",\"createdAt\":\"2026-01-02T03:04:05Z\",\"iteration\":0,\"messageCount\":3,\"mode\":\"STRUCTURED_SIDE_CALL\",\"requestBody\":{\"messages\":[{\"content\":\"rules\",\"role\":\"system\"},{\"content\":\"Earlier.\",\"reasoning_content\":\"\",\"role\":\"assistant\"},{\"content\":\"Build a page\",\"role\":\"user\"}],\"model\":\"deepseek/deepseek-chat\",\"tool_choice\":{\"function\":{\"name\":\"agent_mise_en_place\"},\"type\":\"function\"},\"tools\":[{\"function\":{\"description\":\"Record the user's outcome intent for this turn.\",\"name\":\"agent_mise_en_place\",\"parameters\":{\"additionalProperties\":false,\"properties\":{\"files_to_load\":{\"description\":\"File paths to look at to deliver the outcome. Empty if none.\",\"items\":{\"type\":\"string\"},\"type\":\"array\"},\"ui_work\":{\"description\":\"existing: match the surrounding visual language. new: a visual world that does not exist yet. both: inherit what exists and invent only the gap. not_applicable: no visual layer \xE2\x80\x94 pass through.\",\"enum\":[\"existing\",\"new\",\"both\",\"not_applicable\"],\"type\":\"string\"},\"user_expects\":{\"description\":\"What the user expects this turn \xE2\x80\x94 not the steps. A question or non-build turn is valid.\",\"type\":\"string\"}},\"required\":[\"user_expects\",\"ui_work\",\"files_to_load\"],\"type\":\"object\"}},\"type\":\"function\"}]},\"response\":{\"content\":\"\",\"model\":\"deepseek/deepseek-chat\",\"tool_calls\":[{\"function\":{\"arguments\":\"{}\",\"name\":\"agent_mise_en_place\"},\"type\":\"function\"}],\"usage\":{\"cached_tokens\":2,\"completion_tokens\":3,\"cost\":0.5,\"prompt_tokens\":12,\"total_tokens\":15}},\"sideCall\":true,\"sideCallSchemaName\":\"agent_mise_en_place\",\"sideCallTitle\":\"MISE EN PLACE\",\"startedAt\":\"2026-01-02T03:04:05Z\"}"},
      {"finished, an open-weight family, a cost that is no number",
       records::to_json_value(build_mise_trace_finished(call_to("qwen/qwen3-coder"), "{}", no_number)), "{\"actor\":\"mise\",\"content\":\"{}\",\"createdAt\":\"2026-01-02T03:04:05Z\",\"iteration\":0,\"messageCount\":3,\"mode\":\"STRUCTURED_SIDE_CALL\",\"requestBody\":{\"messages\":[{\"content\":\"rules\",\"role\":\"system\"},{\"content\":\"Earlier.\",\"reasoning\":\"\",\"role\":\"assistant\"},{\"content\":\"Build a page\",\"role\":\"user\"}],\"model\":\"qwen/qwen3-coder\",\"tool_choice\":{\"function\":{\"name\":\"agent_mise_en_place\"},\"type\":\"function\"},\"tools\":[{\"function\":{\"description\":\"Record the user's outcome intent for this turn.\",\"name\":\"agent_mise_en_place\",\"parameters\":{\"additionalProperties\":false,\"properties\":{\"files_to_load\":{\"description\":\"File paths to look at to deliver the outcome. Empty if none.\",\"items\":{\"type\":\"string\"},\"type\":\"array\"},\"ui_work\":{\"description\":\"existing: match the surrounding visual language. new: a visual world that does not exist yet. both: inherit what exists and invent only the gap. not_applicable: no visual layer \xE2\x80\x94 pass through.\",\"enum\":[\"existing\",\"new\",\"both\",\"not_applicable\"],\"type\":\"string\"},\"user_expects\":{\"description\":\"What the user expects this turn \xE2\x80\x94 not the steps. A question or non-build turn is valid.\",\"type\":\"string\"}},\"required\":[\"user_expects\",\"ui_work\",\"files_to_load\"],\"type\":\"object\"}},\"type\":\"function\"}]},\"response\":{\"content\":\"\",\"model\":\"qwen/qwen3-coder\",\"tool_calls\":[{\"function\":{\"arguments\":\"{}\",\"name\":\"agent_mise_en_place\"},\"type\":\"function\"}],\"usage\":{\"cached_tokens\":2,\"completion_tokens\":3,\"cost\":null,\"prompt_tokens\":12,\"total_tokens\":15}},\"sideCall\":true,\"sideCallSchemaName\":\"agent_mise_en_place\",\"sideCallTitle\":\"MISE EN PLACE\",\"startedAt\":\"2026-01-02T03:04:05Z\"}"},
      {"failed, an OpenAI model", records::to_json_value(build_mise_trace_failed(call_to("openai/gpt-5"), "boom")), "{\"actor\":\"mise\",\"content\":\"\",\"createdAt\":\"2026-01-02T03:04:05Z\",\"error\":\"boom\",\"iteration\":0,\"messageCount\":3,\"mode\":\"STRUCTURED_SIDE_CALL\",\"requestBody\":{\"messages\":[{\"content\":\"rules\",\"role\":\"system\"},{\"content\":\"Earlier.\",\"reasoning\":\"\",\"role\":\"assistant\"},{\"content\":\"Build a page\",\"role\":\"user\"}],\"model\":\"openai/gpt-5\",\"tool_choice\":{\"function\":{\"name\":\"agent_mise_en_place\"},\"type\":\"function\"},\"tools\":[{\"function\":{\"description\":\"Record the user's outcome intent for this turn.\",\"name\":\"agent_mise_en_place\",\"parameters\":{\"additionalProperties\":false,\"properties\":{\"files_to_load\":{\"description\":\"File paths to look at to deliver the outcome. Empty if none.\",\"items\":{\"type\":\"string\"},\"type\":\"array\"},\"ui_work\":{\"description\":\"existing: match the surrounding visual language. new: a visual world that does not exist yet. both: inherit what exists and invent only the gap. not_applicable: no visual layer \xE2\x80\x94 pass through.\",\"enum\":[\"existing\",\"new\",\"both\",\"not_applicable\"],\"type\":\"string\"},\"user_expects\":{\"description\":\"What the user expects this turn \xE2\x80\x94 not the steps. A question or non-build turn is valid.\",\"type\":\"string\"}},\"required\":[\"user_expects\",\"ui_work\",\"files_to_load\"],\"type\":\"object\"}},\"type\":\"function\"}]},\"response\":{\"content\":\"\",\"error\":\"boom\",\"model\":\"openai/gpt-5\"},\"sideCall\":true,\"sideCallSchemaName\":\"agent_mise_en_place\",\"sideCallTitle\":\"MISE EN PLACE\",\"startedAt\":\"2026-01-02T03:04:05Z\"}"},
      {"failed, an Anthropic model",
       records::to_json_value(build_mise_trace_failed(call_to("anthropic/claude-x"), kMiseProofOfLifeTimeout)), "{\"actor\":\"mise\",\"content\":\"\",\"createdAt\":\"2026-01-02T03:04:05Z\",\"error\":\"mise proof-of-life timeout\",\"iteration\":0,\"messageCount\":3,\"mode\":\"STRUCTURED_SIDE_CALL\",\"requestBody\":{\"messages\":[{\"content\":\"rules\",\"role\":\"system\"},{\"content\":\"Earlier.\",\"role\":\"assistant\"},{\"content\":\"Build a page\",\"role\":\"user\"}],\"model\":\"anthropic/claude-x\",\"tool_choice\":{\"function\":{\"name\":\"agent_mise_en_place\"},\"type\":\"function\"},\"tools\":[{\"function\":{\"description\":\"Record the user's outcome intent for this turn.\",\"name\":\"agent_mise_en_place\",\"parameters\":{\"additionalProperties\":false,\"properties\":{\"files_to_load\":{\"description\":\"File paths to look at to deliver the outcome. Empty if none.\",\"items\":{\"type\":\"string\"},\"type\":\"array\"},\"ui_work\":{\"description\":\"existing: match the surrounding visual language. new: a visual world that does not exist yet. both: inherit what exists and invent only the gap. not_applicable: no visual layer \xE2\x80\x94 pass through.\",\"enum\":[\"existing\",\"new\",\"both\",\"not_applicable\"],\"type\":\"string\"},\"user_expects\":{\"description\":\"What the user expects this turn \xE2\x80\x94 not the steps. A question or non-build turn is valid.\",\"type\":\"string\"}},\"required\":[\"user_expects\",\"ui_work\",\"files_to_load\"],\"type\":\"object\"}},\"type\":\"function\"}]},\"response\":{\"content\":\"\",\"error\":\"mise proof-of-life timeout\",\"model\":\"anthropic/claude-x\"},\"sideCall\":true,\"sideCallSchemaName\":\"agent_mise_en_place\",\"sideCallTitle\":\"MISE EN PLACE\",\"startedAt\":\"2026-01-02T03:04:05Z\"}"},
  };
  for (const Case& c : cases) {
    Json trace = c.trace;
    ASSERT_TRUE(trace["endedAt"].is_string()) << c.name;
    trace.erase("endedAt");
    EXPECT_EQ(to_json_text(trace).value(), c.text) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::host_turn
