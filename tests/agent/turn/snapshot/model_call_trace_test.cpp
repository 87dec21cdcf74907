#include "agent/turn/snapshot/model_call_trace.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorvex::turn {
namespace {

TEST(FailedCallTrace, StopKindFollowsTheTrimmedErrorText) {
  struct Case {
    std::string_view error;
    const char* stop_kind;
    const char* phase;
    bool left_machine;
    const char* reason;
  };
  const Case cases[] = {
      {" cancelled ", "user_stop", "failed", false, "cancelled"},
      {"stopped", "user_stop", "failed", false, "stopped"},
      {"Cancelled", "transport", "failed", true, "Cancelled"},
      {"reasoning_bailout", "reasoning_bailout", "reasoning_bailout", true, "reasoning_bailout"},
      {"No runnable LLM provider for host chat turn.", "local_gate", "failed", false,
       "No runnable LLM provider for host chat turn."},
      {"HTTP 502 from provider", "transport", "failed", true, "HTTP 502 from provider"},
  };
  for (const Case& c : cases) {
    const Json trace = snapshot_turn_outcome(4, 7, {"workspace_query"}, "model-x", "2026-12-18T10:00:00Z",
                                             c.error, Json{{"model", "model-x"}});
    EXPECT_EQ(trace["wakeDiagnostic"], (Json{{"stopKind", c.stop_kind},
                                             {"phase", c.phase},
                                             {"leftMachine", c.left_machine},
                                             {"reason", c.reason}}))
        << c.error;
    EXPECT_EQ(trace["error"], std::string(c.error));
    EXPECT_EQ(trace["response"]["error"], std::string(c.error));
  }
  // The call ends now: a start long before any clock this runs under gives a duration above zero.
  const Json trace = snapshot_turn_outcome(4, 7, {"workspace_query"}, "model-x", "2000-01-01T00:00:00Z", "x",
                                           Json{{"model", "model-x"}});
  EXPECT_EQ(trace["actor"], "coding");
  EXPECT_EQ(trace["iteration"], 4);
  EXPECT_EQ(trace["messageCount"], 7);
  EXPECT_EQ(trace["requestBody"], (Json{{"model", "model-x"}}));
  EXPECT_EQ(trace["availableTools"], Json::array({"workspace_query"}));
  EXPECT_TRUE(trace["finishReason"].is_null());
  EXPECT_EQ(trace["content"], "");
  EXPECT_EQ(trace["response"]["toolCalls"], Json::array());
  EXPECT_EQ(trace["response"]["hadToolCalls"], false);
  EXPECT_GT(trace["durationMs"].get<std::int64_t>(), 0);
  EXPECT_FALSE(trace.contains("reasoning"));
  EXPECT_FALSE(trace["response"].contains("reasoning"));
  EXPECT_FALSE(trace["response"].contains("finishReason"));

  // A reasoning bail-out tells what the model reasoned, at the trace's top and in its response.
  Json bailed = snapshot_turn_outcome(4, 7, {}, "model-x", "2000-01-01T00:00:00Z", "reasoning_bailout",
                                      Json::object(), std::string("rrr"));
  Json expected = snapshot_turn_outcome(4, 7, {}, "model-x", "2000-01-01T00:00:00Z", "reasoning_bailout",
                                        Json::object());
  expected["reasoning"] = "rrr";
  expected["finishReason"] = "reasoning_bailout";
  expected["response"]["reasoning"] = "rrr";
  expected["response"]["finishReason"] = "reasoning_bailout";
  for (Json* each : {&bailed, &expected}) {  // the clock's members
    each->erase("durationMs");
    each->erase("endedAt");
  }
  EXPECT_EQ(bailed, expected);
}

TEST(ReplyTrace, CarriesTheReplyTwiceAndCountsCharacters) {
  llm::StreamedCompletion reply;
  reply.content = "héllo";
  reply.reasoning = "think";
  reply.finish_reason = "tool_calls";
  reply.raw_finish_reason = "TOOL_CALLS";
  reply.request_body = Json{{"model", "m"}, {"messages", Json::array()}};
  reply.usage = llm::LlmUsage{10, 5, 15, 2, 0.25};
  llm::ProviderToolCall call;
  call.id = "c1";
  call.function = {"workspace_query", R"({"query":"a"})"};
  reply.tool_calls.push_back(call);

  const Json trace = snapshot_turn_run(reply, 2, 9, {"a", "b"}, "m", "not a time");
  EXPECT_TRUE(reply.request_body.is_null());  // kept once, by the trace
  EXPECT_EQ(trace["durationMs"], 0);
  EXPECT_EQ(trace["startedAt"], "not a time");
  EXPECT_EQ(trace["rawRequestBody"], (Json{{"model", "m"}, {"messages", Json::array()}}));
  EXPECT_EQ(trace["finishReason"], "tool_calls");
  EXPECT_EQ(trace["rawFinishReason"], "TOOL_CALLS");
  EXPECT_EQ(trace["content"], "héllo");
  EXPECT_EQ(trace["reasoning"], "think");
  EXPECT_EQ(trace["response"], Json::parse(R"({
    "model": "m", "content": "héllo", "messageToUserForChat": "héllo", "reasoning": "think", "assistantChars": 5,
    "hadToolCalls": true, "finishReason": "tool_calls",
    "toolCalls": [{"id": "c1", "type": "function", "function": {"name": "workspace_query", "arguments": "{\"query\":\"a\"}"}}],
    "usage": {"prompt_tokens": 10, "completion_tokens": 5, "total_tokens": 15, "cached_tokens": 2, "cost": 0.25}
  })"));
}

TEST(TraceDuration, WholeMillisecondsBetweenParsableTimes) {
  struct Case {
    std::string_view start, end;
    std::int64_t ms;
  };
  const Case cases[] = {
      {" 2026-12-18T10:00:00Z ", "2026-12-18T10:00:01.5009Z", 1500},
      {"2026-12-18T10:00:02Z", "2026-12-18T10:00:01Z", 0},
      {"2026-12-18T10:00:00.0004Z", "2026-12-18T10:00:00.0009Z", 0},
      {"yesterday", "2026-12-18T10:00:01Z", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(trace_duration_ms(c.start, c.end), c.ms) << c.start;
}

TEST(TracesHaveError, OnlyNonBlankErrorTextsCount) {
  struct Case {
    const char* traces;
    bool has_error;
  };
  const Case cases[] = {
      {"[]", false},
      {R"([{"error":"  "},{"response":{"error":""}},{"error":5}])", false},
      {R"([{"content":"ok"},{"error":"boom"}])", true},
      {R"([{"response":{"error":"late"}}])", true},
  };
  for (const Case& c : cases) {
    const Json traces = Json::parse(c.traces);
    EXPECT_EQ(traces_have_error(std::vector<Json>(traces.begin(), traces.end())), c.has_error) << c.traces;
  }
}


// The whole text of both traces, byte for byte but for the end time, which is now.
TEST(ReplyTrace, WholeTracesKeepTheirText) {
  llm::StreamedCompletion reply;
  reply.content = "done";
  reply.finish_reason = "stop";
  reply.request_body = Json{{"model", "m"}};
  reply.usage = llm::LlmUsage{1, 2, 3, 0, std::numeric_limits<double>::infinity()};
  Json run = snapshot_turn_run(reply, 1, 3, {"workspace_query"}, "m", "not a time");
  run.erase("endedAt");
  EXPECT_EQ(*to_json_text(run), "{\"actor\":\"coding\",\"availableTools\":[\"workspace_query\"],\"content\":\"done\",\"durationMs\":0,\"finishReason\":\"stop\",\"iteration\":1,\"messageCount\":3,\"rawFinishReason\":\"\",\"rawRequestBody\":{\"model\":\"m\"},\"reasoning\":\"\",\"response\":{\"assistantChars\":4,\"content\":\"done\",\"finishReason\":\"stop\",\"hadToolCalls\":false,\"messageToUserForChat\":\"done\",\"model\":\"m\",\"reasoning\":\"\",\"toolCalls\":[],\"usage\":{\"cached_tokens\":0,\"completion_tokens\":2,\"cost\":null,\"prompt_tokens\":1,\"total_tokens\":3}},\"startedAt\":\"not a time\"}");

  Json failed = snapshot_turn_outcome(2, 5, {}, "m", "not a time", " stopped ", Json());
  failed.erase("endedAt");
  EXPECT_EQ(*to_json_text(failed), "{\"actor\":\"coding\",\"availableTools\":[],\"content\":\"\",\"durationMs\":0,\"error\":\" stopped \",\"finishReason\":null,\"iteration\":2,\"messageCount\":5,\"requestBody\":null,\"response\":{\"content\":\"\",\"error\":\" stopped \",\"hadToolCalls\":false,\"model\":\"m\",\"toolCalls\":[]},\"startedAt\":\"not a time\",\"wakeDiagnostic\":{\"leftMachine\":false,\"phase\":\"failed\",\"reason\":\"stopped\",\"stopKind\":\"user_stop\"}}");
}

}  // namespace
}  // namespace quorvex::turn
