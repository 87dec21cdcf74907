// The turn's own decisions on its state: the step budget, the rewake cap, what a failed request
// means, and the reasoning bail-out's texts.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "agent/loop/end/closing_reply.h"
#include "agent/loop/state/host_turn_state.h"
#include "support/text.h"
#include "agent/loop/wake/context_seating.h"
#include "agent/loop/wake/failure_dispatch.h"
#include "agent/loop/wake/reasoning_bailout.h"
#include "agent/loop/wake/rewakes.h"
#include "agent/turn/snapshot/model_call_trace.h"
#include "records/json_schema.h"
#include "records/record_json.h"
#include "records/replies/turn_gate_replies.h"

namespace quorvex::host_turn {
namespace {

TEST(TurnDecisions, TheStepBudgetCountsToolCallsInAWindowTurnAndWakesInARoduzazedTurn) {
  struct Case {
    bool roduzazed;
    std::uint32_t wake;
    std::uint32_t tool_calls;
    bool spent;
  };
  const std::vector<Case> cases = {
      {false, 1, 149, false}, {false, 1, 150, true}, {false, 400, 0, false},
      {true, 30, 1000, false}, {true, 31, 0, true},
  };
  for (const Case& c : cases) {
    HostTurnState state;
    if (c.roduzazed) state.args.launch.policy = records::orchestrated_window_turn_policy();
    state.wake_index = c.wake;
    state.run.record.tool_count = c.tool_calls;
    EXPECT_EQ(step_budget_spent(state), c.spent) << c.roduzazed << " " << c.wake << " " << c.tool_calls;
  }
}

TEST(TurnDecisions, AWindowTurnRewakesAtMostThreeTimesARoduzazedTurnIsBoundByItsBudget) {
  HostTurnState window;
  for (std::uint32_t i = 0; i < kMaxEmptyRewakes; ++i) EXPECT_TRUE(may_rewake(window)) << i;
  EXPECT_FALSE(may_rewake(window));
  EXPECT_FALSE(may_rewake(window));
  HostTurnState driven;
  driven.args.launch.policy = records::orchestrated_window_turn_policy();
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(may_rewake(driven));
}

TEST(TurnDecisions, AFailedRequestIsABailOutAStopAKeySwitchOrAFailureInThatOrder) {
  struct Case {
    const char* name;
    std::string error;
    bool tripped;
    bool stopped;
    std::string byok;
    std::optional<std::string> endpoint;
    FailureAction action;
  };
  const std::string house = "https://vantor.example/API/House/v1";
  const std::vector<Case> cases = {
      {"tripped wins over a stop", "stopped", true, true, "", std::nullopt, FailureAction::BailOut},
      {"stopped", "stopped", false, false, "", std::nullopt, FailureAction::Stopped},
      {"any error after the user's stop", "vantor.provider_http:500", false, true, "", std::nullopt,
       FailureAction::Stopped},
      {"stopped in other letters is no stop", "Stopped", false, false, "", std::nullopt, FailureAction::Failed},
      {"credits with an own key on the house", "vantor.credits_required:house_credits_empty", false, false, " own ",
       house, FailureAction::Resend},
      {"402 with an own key on the house", "OpenRouter error (402 Payment Required)", false, false, "own", house,
       FailureAction::Resend},
      {"credits without an own key", "house_credits_empty", false, false, " ", house, FailureAction::Failed},
      {"credits off the house", "house_credits_empty", false, false, "own", std::string("http://127.0.0.1:1"),
       FailureAction::Failed},
      {"4020 is no 402", "error (4020 x)", false, false, "own", house, FailureAction::Failed},
  };
  for (const Case& c : cases) {
    HostTurnState state;
    state.world.byok_key = c.byok;
    state.world.endpoint = c.endpoint;
    state.world.api_key = "house-key";
    state.world.provider = "openrouter";
    state.args.launch.llm = records::HostTurnLlmOverlay{};
    if (c.stopped) state.args.cancel.cancel();
    RequestOutcome outcome;
    outcome.error = c.error;
    outcome.bailout_tripped = c.tripped;
    EXPECT_EQ(dispatch_provider_failure(state, outcome), c.action) << c.name;
    if (c.action == FailureAction::Resend) {
      EXPECT_EQ(state.world.api_key, trimmed(c.byok)) << c.name;
      EXPECT_FALSE(state.world.endpoint) << c.name;
      EXPECT_EQ(state.args.launch.llm->api_key, trimmed(c.byok)) << c.name;
      EXPECT_EQ(state.args.launch.llm->provider, "openrouter") << c.name;
    }
    // Only a failure leaves its snapshot among the exchanges.
    EXPECT_EQ(state.run.record.model_call_traces.size(), c.action == FailureAction::Failed ? 1u : 0u) << c.name;
  }
}

TEST(TurnDecisions, TheBailOutTextsAreTheFixedOnes) {
  EXPECT_EQ(bailout_condenser_prompt().size(), 679u);
  EXPECT_EQ(bailout_spin_text().size(), 235u);
  EXPECT_EQ(combine_reasoning_text("a", "b"), "a\nb");
  EXPECT_EQ(combine_reasoning_text("", "b"), "b");
  EXPECT_EQ(combine_reasoning_text("a", ""), "a");
  const Json schema = records::json_schema(describe(records::Tag<records::turn_gate::BailoutReply>{}));
  EXPECT_EQ(schema.dump(),
            "{\"additionalProperties\":false,\"properties\":{\"decisions\":{\"description\":\"The concrete "
            "conclusions the reasoning reached. What was figured out or settled on.\",\"type\":\"string\"},"
            "\"next_move\":{\"description\":\"The minimum mutation(s) that move this forward regardless of what "
            "comes after. Tool calls this wake. Not a plan.\",\"type\":\"string\"}},\"required\":[\"decisions\","
            "\"next_move\"],\"type\":\"object\"}");
  const Json record = records::to_json_value(bailout_exchange_record(
      "m", "why", "2026-01-01T00:00:00Z", "", llm::LlmUsage{}, std::string(kBailoutFailedNote)));
  EXPECT_EQ(record["actor"], "bailout");
  EXPECT_EQ(record["sideCallTitle"], "REASONING BAILOUT");
  EXPECT_EQ(record["error"], "bailout condense failed");
  EXPECT_EQ(record["response"]["error"], "bailout condense failed");
  EXPECT_EQ(record["requestBody"]["tool_choice"]["function"]["name"], "vantor_reasoning_bailout");
}

// The usage of a condenser call that answered.
llm::LlmUsage answered_usage() {
  llm::LlmUsage spent;
  spent.prompt_tokens = 12;
  spent.completion_tokens = 3;
  spent.total_tokens = 15;
  spent.cached_tokens = 2;
  spent.cost = 0.25;
  return spent;
}

TEST(TurnDecisions, TheBailOutExchangeRecordKeepsItsShape) {
  const llm::LlmUsage spent = answered_usage();
  struct Case {
    const char* raw_reply;
    llm::LlmUsage usage;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"", llm::LlmUsage{}, std::string(kBailoutFailedNote)},
      {"{\"decisions\":\"d\"}", spent, std::nullopt},
  };
  for (const Case& c : cases) {
    Json record = records::to_json_value(
        bailout_exchange_record("m", "why", "2026-01-01T00:00:00Z", c.raw_reply, c.usage, c.error));
    ASSERT_TRUE(record["endedAt"].is_string());
    record.erase("endedAt");
    const std::string name = "vantor_reasoning_bailout";
    Json expected = {
        {"actor", "bailout"},
        {"sideCall", true},
        {"sideCallTitle", "REASONING BAILOUT"},
        {"sideCallSchemaName", name},
        {"mode", "STRUCTURED_SIDE_CALL"},
        {"iteration", 0},
        {"messageCount", 2},
        {"startedAt", "2026-01-01T00:00:00Z"},
        {"createdAt", "2026-01-01T00:00:00Z"},
        {"requestBody",
         {{"model", "m"},
          {"messages",
           {{{"role", "system"}, {"content", bailout_condenser_prompt()}}, {{"role", "user"}, {"content", "why"}}}},
          {"tools", {{{"type", "function"}, {"function", {{"name", name}, {"parameters", {{"type", "object"}}}}}}}},
          {"tool_choice", {{"type", "function"}, {"function", {{"name", name}}}}}}},
        {"content", c.raw_reply},
        {"response", {{"model", "m"}, {"content", c.raw_reply}, {"usage", turn::snake_case_usage_json(c.usage)}}}};
    if (c.error) {
      expected["error"] = *c.error;
      expected["response"]["error"] = *c.error;
    }
    EXPECT_EQ(record.dump(), expected.dump());
  }
}

// The written text of the condenser's trace, byte for byte but for the end time (now).
TEST(TurnDecisions, TheBailOutTraceKeepsItsText) {
  const llm::LlmUsage spent = answered_usage();
  llm::LlmUsage infinite = spent;
  infinite.cost = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    const char* reasoning;
    const char* raw_reply;
    llm::LlmUsage usage;
    std::optional<std::string> error;
    const char* text;
  };
  const Case cases[] = {
      {"condensed", "why", "{\"decisions\":\"d\"}", spent, std::nullopt, "{\"actor\":\"bailout\",\"content\":\"{\\\"decisions\\\":\\\"d\\\"}\",\"createdAt\":\"2026-01-01T00:00:00Z\",\"iteration\":0,\"messageCount\":2,\"mode\":\"STRUCTURED_SIDE_CALL\",\"requestBody\":{\"messages\":[{\"content\":\"You are a reasoning bailout condenser.\\n\\nA coding agent has been reasoning for too long and is trapped in a loop. You are given everything it reasoned so far. Your job is to distill it into action so the agent can snap out of it and move.\\n\\nExtract:\\n1. DECISIONS \xE2\x80\x94 the concrete conclusions the reasoning reached. What did it figure out? What did it settle on? Only what is actually decided, not open questions.\\n2. NEXT_MOVE \xE2\x80\x94 the minimum mutation(s) that move this forward regardless of what comes after. Tool calls this wake. Not a plan. Not a list of later steps.\\n\\nBe terse. The agent is stuck; it needs clarity, not more words.\\n\\nNo commentary. Call vantor_reasoning_bailout.\",\"role\":\"system\"},{\"content\":\"why\",\"role\":\"user\"}],\"model\":\"m\",\"tool_choice\":{\"function\":{\"name\":\"vantor_reasoning_bailout\"},\"type\":\"function\"},\"tools\":[{\"function\":{\"name\":\"vantor_reasoning_bailout\",\"parameters\":{\"type\":\"object\"}},\"type\":\"function\"}]},\"response\":{\"content\":\"{\\\"decisions\\\":\\\"d\\\"}\",\"model\":\"m\",\"usage\":{\"cached_tokens\":2,\"completion_tokens\":3,\"cost\":0.25,\"prompt_tokens\":12,\"total_tokens\":15}},\"sideCall\":true,\"sideCallSchemaName\":\"vantor_reasoning_bailout\",\"sideCallTitle\":\"REASONING BAILOUT\",\"startedAt\":\"2026-01-01T00:00:00Z\"}"},
      {"failed", "why", "", llm::LlmUsage{}, std::string(kBailoutFailedNote), "{\"actor\":\"bailout\",\"content\":\"\",\"createdAt\":\"2026-01-01T00:00:00Z\",\"error\":\"bailout condense failed\",\"iteration\":0,\"messageCount\":2,\"mode\":\"STRUCTURED_SIDE_CALL\",\"requestBody\":{\"messages\":[{\"content\":\"You are a reasoning bailout condenser.\\n\\nA coding agent has been reasoning for too long and is trapped in a loop. You are given everything it reasoned so far. Your job is to distill it into action so the agent can snap out of it and move.\\n\\nExtract:\\n1. DECISIONS \xE2\x80\x94 the concrete conclusions the reasoning reached. What did it figure out? What did it settle on? Only what is actually decided, not open questions.\\n2. NEXT_MOVE \xE2\x80\x94 the minimum mutation(s) that move this forward regardless of what comes after. Tool calls this wake. Not a plan. Not a list of later steps.\\n\\nBe terse. The agent is stuck; it needs clarity, not more words.\\n\\nNo commentary. Call vantor_reasoning_bailout.\",\"role\":\"system\"},{\"content\":\"why\",\"role\":\"user\"}],\"model\":\"m\",\"tool_choice\":{\"function\":{\"name\":\"vantor_reasoning_bailout\"},\"type\":\"function\"},\"tools\":[{\"function\":{\"name\":\"vantor_reasoning_bailout\",\"parameters\":{\"type\":\"object\"}},\"type\":\"function\"}]},\"response\":{\"content\":\"\",\"error\":\"bailout condense failed\",\"model\":\"m\",\"usage\":{\"cached_tokens\":0,\"completion_tokens\":0,\"cost\":0.0,\"prompt_tokens\":0,\"total_tokens\":0}},\"sideCall\":true,\"sideCallSchemaName\":\"vantor_reasoning_bailout\",\"sideCallTitle\":\"REASONING BAILOUT\",\"startedAt\":\"2026-01-01T00:00:00Z\"}"},
      {"a cost that is infinite", "", "{}", infinite, std::nullopt, "{\"actor\":\"bailout\",\"content\":\"{}\",\"createdAt\":\"2026-01-01T00:00:00Z\",\"iteration\":0,\"messageCount\":2,\"mode\":\"STRUCTURED_SIDE_CALL\",\"requestBody\":{\"messages\":[{\"content\":\"You are a reasoning bailout condenser.\\n\\nA coding agent has been reasoning for too long and is trapped in a loop. You are given everything it reasoned so far. Your job is to distill it into action so the agent can snap out of it and move.\\n\\nExtract:\\n1. DECISIONS \xE2\x80\x94 the concrete conclusions the reasoning reached. What did it figure out? What did it settle on? Only what is actually decided, not open questions.\\n2. NEXT_MOVE \xE2\x80\x94 the minimum mutation(s) that move this forward regardless of what comes after. Tool calls this wake. Not a plan. Not a list of later steps.\\n\\nBe terse. The agent is stuck; it needs clarity, not more words.\\n\\nNo commentary. Call vantor_reasoning_bailout.\",\"role\":\"system\"},{\"content\":\"\",\"role\":\"user\"}],\"model\":\"m\",\"tool_choice\":{\"function\":{\"name\":\"vantor_reasoning_bailout\"},\"type\":\"function\"},\"tools\":[{\"function\":{\"name\":\"vantor_reasoning_bailout\",\"parameters\":{\"type\":\"object\"}},\"type\":\"function\"}]},\"response\":{\"content\":\"{}\",\"model\":\"m\",\"usage\":{\"cached_tokens\":2,\"completion_tokens\":3,\"cost\":null,\"prompt_tokens\":12,\"total_tokens\":15}},\"sideCall\":true,\"sideCallSchemaName\":\"vantor_reasoning_bailout\",\"sideCallTitle\":\"REASONING BAILOUT\",\"startedAt\":\"2026-01-01T00:00:00Z\"}"},
  };
  for (const Case& c : cases) {
    Json trace = records::to_json_value(
        bailout_exchange_record("m", c.reasoning, "2026-01-01T00:00:00Z", c.raw_reply, c.usage, c.error));
    ASSERT_TRUE(trace["endedAt"].is_string()) << c.name;
    trace.erase("endedAt");
    EXPECT_EQ(to_json_text(trace).value(), c.text) << c.name;
  }
}

TEST(TurnDecisions, ARoundThatSealsTheTurnClosesWithItsOwnAnswerElseTheReply) {
  struct Case {
    const char* name;
    std::optional<std::string> answer;
    std::string closing;
  };
  const std::vector<Case> cases = {
      {"the round's answer", "Posed: which database?", "Posed: which database?"},
      {"an empty answer stands", "", ""},
      {"no answer: the reply's text", std::nullopt, "Let me ask."},
  };
  for (const Case& c : cases) {
    HostTurnState state;
    state.run.record.segments.push_back(turn::AssistantSegment{"Let me ask.", "why", {}});
    ProviderReply reply;
    reply.content = "Let me ask.";
    reply.reasoning = "why";
    reply.usage.total_tokens = 7;
    close_on_sealing_round(state, reply, c.answer);
    EXPECT_EQ(state.final_text, c.closing) << c.name;
    EXPECT_EQ(state.run.record.segments.back().content, c.closing) << c.name;
    EXPECT_EQ(state.final_reasoning, "why") << c.name;
    EXPECT_EQ(state.final_usage.total_tokens, 7u) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::host_turn
